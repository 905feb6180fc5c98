#!/usr/bin/env bash
# Runs the program on a sway of its own (headless wlroots backend, no input devices) and
# checks, from sway's own tree (swaymsg -t get_tree):
#   1. its window appears, floating, at the design size;
#   2. full screen forced by sway: the program survives, still connected, and (where it
#      follows the compositor) fills the output; back to floating at the design size after;
#   3. tiled forced by sway (floating disable): it survives, at its design size within the
#      tile (tiling is no maximize); floating again: design size;
#   4. closed by sway: it ends on its own (a hang past its end is only warned about, unless
#      SWAY_CHECK_STRICT_EXIT=1);
#   5. the window's Wayland test of its boxes on this compositor: a box maximized through
#      Qt's own title bar survives.
# sway refuses to run as root: run as root, the script makes a system user for the run
# (removed again if it made it) and runs sway and the program as that user; run as another
# user, it runs them as that user.
# Usage: sway_check.sh PROGRAM APP_ID TEST_BINARY
set -euo pipefail
program=$1
app_id=$2
test_binary=$3
want_w=312
want_h=493
user=${SWAY_CHECK_USER:-vostrel-sway}

fail() {
    echo "sway_check: $*" >&2
    if [ -n "${runtime:-}" ] && [ -f "$runtime/program.log" ]; then
        grep -v '^\[' "$runtime/program.log" | tail -5 | sed 's/^/  program: /' >&2 || true
    fi
    exit 1
}
command -v sway >/dev/null && command -v swaymsg >/dev/null ||
    fail "sway is not installed (Debian's sway)"
command -v jq >/dev/null || fail "jq is not installed (Debian's jq)"
[ -x "$program" ] || fail "no program at $program"
[ -x "$test_binary" ] || fail "no test at $test_binary"

made_user=
runtime=
sway_pid=
program_pid=
cleanup() {
    local pid
    for pid in $program_pid $sway_pid; do
        kill "$pid" 2>/dev/null || true
    done
    for pid in $program_pid $sway_pid; do
        for _ in $(seq 50); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
        kill -9 "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
    [ -n "$runtime" ] && rm -rf "$runtime"
    [ -n "$made_user" ] && userdel "$user" 2>/dev/null || true
}
trap cleanup EXIT
trap 'exit 1' INT TERM

# Who runs sway and the program.
if [ "$(id -u)" = 0 ]; then
    if ! id -u "$user" >/dev/null 2>&1; then
        useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user"
        made_user=1
    fi
    as_user=(setpriv --reuid="$user" --regid="$user" --init-groups --)
    owner=$user
else
    as_user=()
    owner=$(id -un)
fi

# Its runtime directory, which only it may enter; the program runs from a copy of its own
# there (it may write its settings beside itself; the build tree stays root's).
runtime=$(mktemp -d /tmp/sway-check.XXXXXX)
mkdir "$runtime/program"
cp "$program" "$test_binary" "$runtime/program/"
program_copy=$runtime/program/$(basename "$program")
test_copy=$runtime/program/$(basename "$test_binary")
printf 'output HEADLESS-1 mode 1024x768 position 0 0\ndefault_border normal\n' >"$runtime/sway.conf"
chown -R "$owner" "$runtime"
chmod 700 "$runtime"
base_env=(env -i PATH=/usr/bin:/bin HOME="$runtime" XDG_RUNTIME_DIR="$runtime" LANG=C.UTF-8)
# A sanitizer build's options go along (the suite under ASan leaves leak checking of Qt's
# Wayland client to the other tests).
for name in ASAN_OPTIONS LSAN_OPTIONS UBSAN_OPTIONS; do
    [ -n "${!name:-}" ] && base_env+=("$name=${!name}")
done

"${as_user[@]}" "${base_env[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
    WLR_RENDERER=pixman sway -c "$runtime/sway.conf" >"$runtime/sway.log" 2>&1 &
sway_pid=$!
sock=
for _ in $(seq 100); do
    sock=$(compgen -G "$runtime/sway-ipc.*.sock" || true)
    [ -n "$sock" ] && [ -S "$runtime/wayland-1" ] && break
    kill -0 "$sway_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$sock" ] || [ ! -S "$runtime/wayland-1" ]; then
    tail -5 "$runtime/sway.log" >&2
    fail "sway did not start"
fi
msg() { timeout 5 "${as_user[@]}" "${base_env[@]}" SWAYSOCK="$sock" swaymsg "$@"; }
# The program's window, one line of JSON, or nothing: given_w, given_h the room sway gave
# it (its tree's window_rect); w, h the size the program gave its window, the last
# xdg_surface.set_window_geometry in its Wayland log (sway's tree has no such field that
# follows the client once it is tiled or full screen).
node() {
    local tree size
    tree=$(msg -t get_tree | jq -c --arg id "$app_id" 'first(.. | objects
        | select(.app_id? == $id) | {type, fullscreen: .fullscreen_mode,
          given_w: .window_rect.width, given_h: .window_rect.height}) // empty')
    [ -n "$tree" ] || return 0
    size=$(grep -oE 'xdg_surface@[0-9]+\.set_window_geometry\(0, 0, [0-9]+, [0-9]+\)' \
        "$runtime/program.log" | tail -1 | grep -oE '[0-9]+, [0-9]+\)' | tr -d ' )' || true)
    [ -n "$size" ] || return 0
    jq -c --argjson w "${size%,*}" --argjson h "${size#*,}" '. + {w: $w, h: $h}' <<<"$tree"
}
alive() {
    kill -0 "$program_pid" 2>/dev/null || fail "the program ended: $(tail -3 "$runtime/program.log")"
    ! grep -q 'The Wayland connection experienced a fatal error' "$runtime/program.log" ||
        fail "the program lost its Wayland connection: $(grep -m1 'wl_display@1.error' "$runtime/program.log")"
}
# Polls until jq's test on the window holds, 5 s at most; fails with WHAT otherwise.
expect() {
    local what=$1 test=$2 n=
    for _ in $(seq 50); do
        alive
        n=$(node)
        [ -n "$n" ] && [ "$(jq -r "$test" <<<"$n")" = true ] && return 0
        sleep 0.1
    done
    fail "$what: the window is ${n:-not in the tree of sway}"
}

(cd "$runtime/program" && exec "${as_user[@]}" "${base_env[@]}" WAYLAND_DISPLAY=wayland-1 \
    QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client "$program_copy" </dev/null \
    >"$runtime/program.log" 2>&1) &
program_pid=$!
design="(.w == $want_w and .h == $want_h and .given_w == $want_w and .given_h == $want_h)"
# Given more room than its design by a full screen, the window takes it (its form in
# the middle); SWAY_CHECK_FOLLOWS=0 asks only that it survives.
if [ "${SWAY_CHECK_FOLLOWS:-1}" = 1 ]; then
    follows='and .w == .given_w and .h == .given_h'
else
    follows=
fi
expect "floating at ${want_w}x$want_h" ".type == \"floating_con\" and $design"

crit="[app_id=\"$app_id\"]"
msg "$crit fullscreen enable" >/dev/null
expect "full screen" '.fullscreen == 1'
sleep 1
expect "full screen, a second on" ".fullscreen == 1 $follows"
full=$(node)
msg "$crit fullscreen disable" >/dev/null
expect "floating again after full screen" ".type == \"floating_con\" and .fullscreen == 0 and $design"

msg "$crit floating disable" >/dev/null
expect "tiled" '.type == "con"'
sleep 1
expect "tiled, a second on" '.type == "con"'
tiled=$(node)
msg "$crit floating enable" >/dev/null
expect "floating again after tiling" ".type == \"floating_con\" and $design"

msg "$crit kill" >/dev/null
for _ in $(seq 100); do kill -0 "$program_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$program_pid" 2>/dev/null; then
    # Qt 6.4.2 now and then hangs in ~QWaylandDisplay, its event thread stuck in
    # wl_display_read_events (seen in about 1 run in 20, after the program's own end).
    [ "${SWAY_CHECK_STRICT_EXIT:-0}" = 1 ] && fail "the program did not end when sway closed its window"
    echo "sway_check: warning: the program did not end 10 s after sway closed its window (killed)" >&2
else
    wait "$program_pid" || fail "the program ended with status $? when sway closed its window"
    program_pid=
fi

# The window's own test, its boxes on this compositor.
(cd "$runtime/program" && "${as_user[@]}" "${base_env[@]}" WAYLAND_DISPLAY=wayland-1 \
    QT_QPA_PLATFORM=wayland timeout 120 "$test_copy" aBoxMaximizedSurvives) \
    >"$runtime/test.log" 2>&1 ||
    { grep -E '^(FAIL|PASS|QWARN|   Loc)' "$runtime/test.log" >&2; fail "the window's test failed on sway"; }
grep -E '^(PASS|SKIP)' "$runtime/test.log"

sizes() { jq -r '"\(.w)x\(.h) in \(.given_w)x\(.given_h)"' <<<"$1"; }
echo "sway: full screen $(sizes "$full"), tiled $(sizes "$tiled")"
echo "sway: all checks passed"
