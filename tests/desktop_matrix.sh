#!/usr/bin/env bash
# The real program on every desktop the tests can start headless, the same rows on each:
#
#   design    the window maps at its design size (312x493, Qt's own title bar aside)
#   hints     its least and greatest sizes are the design's as it maps, and nothing about
#             them changes after (KWin lays its title bar out once: a change leaves it
#             without its close button)
#   full      it survives a full screen forced on it, and is back at its design size and
#             sizes after
#   maximize  the same for a maximize
#   boxes     its boxes take the keyboard (and on X11 belong to the window,
#             WM_TRANSIENT_FOR), survive a maximize, come back from a minimize and show
#             their whole title
#   close     the window's close box saves the fields and ends the program
#   identity  the desktop finds its entry: the Wayland app_id, or on X11 the WM_CLASS the
#             entry's StartupWMClass names and _KDE_NET_WM_DESKTOP_FILE; no maximize in the
#             Motif hints
#
# Desktops: kwin (kwin_wayland --virtual), mutter (--headless), sway (headless, as a user of
# its own: sway refuses root), weston (headless), openbox and icewm (each on an Xvfb of its
# own). They run side by side, each in a directory of its own with its own sockets, display
# and session bus, and each is bounded in time.
#
# Each row says how it was forced or read. A state forced "from outside" is the
# compositor's or window manager's own (sway's IPC, KWin's scripting, EWMH requests to the
# window manager); where a desktop has no outside means (weston, mutter without GNOME
# Shell), the program asks for it itself, as Qt's own title bar does. KWin's title bar
# cannot be read headless: for it the row asserts the cause, the sizes the program set and
# when, and what KWin holds of them (closeable, not maximizable, not resizable).
#
# Usage: desktop_matrix.sh BUILD_DIR APP_ID [DESKTOP...]
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
app_id=$2
shift 2
all=(kwin mutter sway weston openbox icewm)
program=$build/vostrel
window_test=$build/tests/tst_window_on_desktop
design_w=312
design_h=493

# --- One desktop -------------------------------------------------------------------------
# Internal: desktop_matrix.sh BUILD APP_ID --one DESKTOP WORK, in a session bus of its own.
if [ "${1:-}" = --one ]; then
    # Each row decides on its own commands' results.
    set +e
    desktop=$2
    work=$3
    rows=$work/rows
    : >"$rows"
    pids=()
    made_user=
    cleanup() {
        local pid
        for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
        for pid in "${pids[@]}"; do
            for _ in $(seq 30); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
            kill -9 "$pid" 2>/dev/null || true
            wait "$pid" 2>/dev/null || true
        done
        # What our processes started and left behind names our directory.
        for pid in $(pgrep -f -- "$work/" 2>/dev/null); do kill -9 "$pid" 2>/dev/null || true; done
        [ -n "$made_user" ] && userdel "$made_user" 2>/dev/null || true
    }
    trap cleanup EXIT
    row() { printf '%s\t%s\t%s\n' "$1" "$2" "$3" >>"$rows"; }
    # The rows not yet given, all failed for one reason (the desktop did not start...).
    fail_rest() {
        local r
        for r in design hints full maximize boxes close identity; do
            grep -q "^$r	" "$rows" || row "$r" FAIL "$1"
        done
        exit 0
    }
    need() { command -v "$1" >/dev/null || fail_rest "$1 is not installed (Debian's ${2:-$1})"; }
    # until TEST SECONDS: polls the shell test TEST every 0.1 s.
    until_true() {
        local i
        for ((i = 0; i < $2 * 10; i++)); do eval "$1" && return 0; sleep 0.1; done
        return 1
    }

    mkdir -p "$work/run" "$work/home" "$work/program"
    chmod 700 "$work/run"
    cp "$program" "$window_test" "$work/program/"
    prog=$work/program/vostrel
    test_bin=$work/program/tst_window_on_desktop
    as_user=()
    base_env=(env -u WAYLAND_DISPLAY -u DISPLAY -u QT_QPA_PLATFORM HOME="$work/home"
        XDG_RUNTIME_DIR="$work/run" LANG=C.UTF-8)
    # The settings file the program finds, in LF line ends as an editor writes it: a save
    # writes CR LF.
    ini=$work/program/vostrel.ini
    printf '127.0.0.1\n5\na@example.jp\nb@example.jp\n\nmatrix on %s\n 0 \nbody\n' "$desktop" >"$ini"
    saved() { grep -q $'^matrix on '"$desktop"$'\r$' "$ini"; }

    # The real program, its Wayland or X11 traffic logged.
    start_program() {
        (cd "$work/program" && exec "${as_user[@]}" "${base_env[@]}" "$@" "$prog" </dev/null \
            >"$work/program.log" 2>&1) &
        program_pid=$!
        pids+=("$program_pid")
    }
    program_alive() {
        kill -0 "$program_pid" 2>/dev/null &&
            ! grep -q 'The Wayland connection experienced a fatal error' "$work/program.log"
    }
    # The program ended by the close box: status 0 and the fields saved; why says otherwise.
    ended_by_close() {
        why=
        until_true '! kill -0 "$program_pid" 2>/dev/null' 10 || { why="it did not end"; return 1; }
        local status=0
        wait "$program_pid" || status=$?
        [ "$status" = 0 ] || { why="it ended with status $status"; return 1; }
        saved || { why="the fields were not saved"; return 1; }
    }
    # The window test on this desktop; TEST_ROWS its results, one "PASS|FAIL|SKIP name" a line.
    run_window_test() {
        (cd "$work/program" && "${as_user[@]}" "${base_env[@]}" "$@" timeout 120 "$test_bin" \
            -o "$work/program/test.txt,txt") >"$work/test.log" 2>&1 || true
        cp "$work/program/test.txt" "$work/test.txt" 2>/dev/null
        grep -E '^(PASS|FAIL!|SKIP|XPASS|QFATAL)' "$work/test.txt" 2>/dev/null | sed 's/^FAIL!/FAIL/' \
            >"$work/test.rows" || true
        grep -q 'Totals' "$work/test.txt" 2>/dev/null || echo "FAIL   : the window test did not finish" >>"$work/test.rows"
    }
    # test_row ROW NOTE FUNCTION...: the row from the window test's functions (a name with
    # its data row in parentheses, or all its rows): each passed, or was skipped.
    test_row() {
        local r=$1 note=$2 f bad= lines
        shift 2
        for f in "$@"; do
            [[ $f == *"("* ]] || f+="("
            lines=$(grep -F "TstWindowOnDesktop::$f" "$work/test.rows" || true)
            if [ -z "$lines" ] || grep -qv -E '^(PASS|SKIP)' <<<"$lines"; then
                bad+="$f: $(grep -F -A3 "FAIL!  : TstWindowOnDesktop::$f" "$work/test.txt" 2>/dev/null | tr -s ' \n' ' ' | cut -c1-240); "
            fi
        done
        if grep -q '^FAIL   : the window test did not finish' "$work/test.rows"; then
            bad+="the window test did not finish: $(tail -3 "$work/test.log" | tr '\n' ' ')"
        fi
        if [ -n "$bad" ]; then row "$r" FAIL "$note; $bad"; else row "$r" PASS "$note"; fi
    }

    # ---- Wayland: what the program told the compositor -----------------------------------
    wl_mapped() { grep -q 'set_title("Vostrel")' "$work/program.log" &&
        [ "$(/usr/bin/python3 "$here/desktop/wayland_log.py" "$work/program.log" |
            jq -r '.mapped_hints != null')" = true ]; }
    wl_info() { /usr/bin/python3 "$here/desktop/wayland_log.py" "$work/program.log" "$@"; }
    # The Wayland rows read from the program's log; mark: the log's line before the first
    # state forced on it.
    wayland_rows() {
        local mark=$1 info csd w h
        info=$(wl_info "$mark")
        csd=$(jq -r 'if .server_side then 0 else 1 end' <<<"$info")
        # Qt's own title bar adds 3 px each side and 30 px above.
        w=$(jq -r ".geometry[0] - 6 * $csd" <<<"$info")
        h=$(jq -r ".geometry[1] - 33 * $csd" <<<"$info")
        if [ "$w" = $design_w ] && [ "$h" = $design_h ]; then
            row design PASS "mapped at ${w}x$h ($(jq -r 'if .server_side then "the compositor'"'"'s title bar" else "Qt'"'"'s own title bar" end' <<<"$info"))"
        else
            row design FAIL "mapped at ${w}x$h: $info"
        fi
        if [ "$(jq -c .mapped_hints <<<"$info")" != "[$design_w,$design_h,$design_w,$design_h]" ]; then
            row hints FAIL "least and greatest sizes as it mapped: $(jq -c .mapped_hints <<<"$info")"
        elif [ "$(jq '.changed | length' <<<"$info")" != 0 ]; then
            row hints FAIL "changed after mapping: $(jq -c .changed <<<"$info")"
        else
            row hints PASS "${design_w}x$design_h both as it mapped, none changed after${2:+; $2}"
        fi
        if [ "$(jq -r .app_id <<<"$info")" = "$app_id" ]; then
            row identity PASS "app_id $app_id"
        else
            row identity FAIL "app_id $(jq -r .app_id <<<"$info")"
        fi
    }
    # After the forced states: back at the design's sizes, and no protocol error; why says
    # otherwise.
    wayland_back() {
        local info
        why=
        info=$(wl_info)
        [ "$(jq -r .fatal <<<"$info")" = null ] || { why=$(jq -r .fatal <<<"$info"); return 1; }
        [ "$(jq -c .last_hints <<<"$info")" = "[$design_w,$design_h,$design_w,$design_h]" ] ||
            { why="sizes after: $(jq -c .last_hints <<<"$info")"; return 1; }
    }
    start_wayland_program() {
        start_program WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client
        until_true 'wl_mapped || ! kill -0 "$program_pid" 2>/dev/null' 20 && program_alive ||
            fail_rest "the program's window did not map: $(grep -v '^\[' "$work/program.log" | tail -2 | tr '\n' ' ')"
        sleep 0.5
    }
    wayland_window_test() {
        run_window_test WAYLAND_DISPLAY="$socket" QT_QPA_PLATFORM=wayland "$@"
    }

    case $desktop in
    kwin)
        need kwin_wayland kwin-wayland
        need jq
        # KWin's binary carries a file capability this sandbox may not grant; a copy has none.
        cp "$(command -v kwin_wayland)" "$work/kwin_wayland"
        socket=kwin-matrix
        (cd "$work" && exec "${base_env[@]}" QT_LOGGING_RULES='kwin_scripting.debug=true' \
            "$work/kwin_wayland" --virtual --socket "$socket" --no-lockscreen \
            --no-global-shortcuts --no-kactivities --width 1024 --height 768 \
            >"$work/kwin.log" 2>&1) &
        pids+=($!)
        until_true '[ -S "$work/run/$socket" ]' 20 || fail_rest "KWin did not start: $(tail -2 "$work/kwin.log" | tr '\n' ' ')"
        # kwin ACTION: runs kwin_probe.js with ACTION; prints what KWin held before it.
        kwin() {
            local name id before
            name=probe-$(date +%s%N)
            sed "s/ACTION/$1/; s/APP_ID/$app_id/" "$here/desktop/kwin_probe.js" >"$work/$name.js"
            before=$(grep -c 'VOSTREL-KWIN' "$work/kwin.log")
            id=$(dbus-send --session --print-reply=literal --dest=org.kde.KWin /Scripting \
                org.kde.kwin.Scripting.loadScript "string:$work/$name.js" "string:$name" | awk '{print $2}')
            dbus-send --session --print-reply --dest=org.kde.KWin "/$id" org.kde.kwin.Script.run >/dev/null
            until_true '[ "$(grep -c VOSTREL-KWIN "$work/kwin.log")" -gt "$before" ]' 5 || return 1
            grep -a 'VOSTREL-KWIN' "$work/kwin.log" | tail -1 | sed 's/.*VOSTREL-KWIN //'
        }
        start_wayland_program
        held=$(kwin look) || fail_rest "KWin's scripting did not answer"
        mark=$(wc -l <"$work/program.log")
        cause="KWin's title bar is not read headless; KWin holds it closeable $(jq -r .closeable <<<"$held"), maximizable $(jq -r .maximizable <<<"$held"), resizable $(jq -r .resizeable <<<"$held")"
        wayland_rows "$mark" "$cause"
        if [ "$(jq -c '[.closeable, .maximizable, .resizeable, .min, .max]' <<<"$held")" != "[true,false,false,[$design_w,$design_h],[$design_w,$design_h]]" ]; then
            sed -i 's/^hints	PASS/hints	FAIL/' "$rows"
        fi
        kwin fullscreen >/dev/null
        until_true '[ "$(kwin look | jq -r .fullScreen)" = true ]' 5 && sleep 1
        full=$(kwin look | jq -c .buffer)
        program_alive || { row full FAIL "the program ended: $(tail -2 "$work/program.log")"; fail_rest "the program ended"; }
        kwin normal >/dev/null
        [ "$full" = "[1024,768]" ] &&
            until_true '[ "$(kwin look | jq -c .buffer)" = "[$design_w,$design_h]" ]' 5 &&
            wayland_back && row full PASS "forced by KWin's scripting: took $full, back at ${design_w}x$design_h" ||
            row full FAIL "forced by KWin's scripting: took $full, then $(kwin look | jq -c .buffer) ${why:-}"
        kwin maximize >/dev/null
        sleep 1
        maxed=$(kwin look | jq -c .buffer)
        kwin unmaximize >/dev/null
        sleep 0.5
        program_alive && wayland_back &&
            row maximize PASS "asked of KWin's scripting: KWin keeps a window it cannot resize at $maxed" ||
            row maximize FAIL "asked of KWin's scripting: ${why:-the program ended}"
        kwin close >/dev/null
        ended_by_close && row close PASS "closed by KWin's scripting: saved, status 0" ||
            row close FAIL "closed by KWin's scripting: $why"
        wayland_window_test DESKTOP_DECORATION=server
        test_row boxes "the window test on KWin" aBoxTakesTheKeyboard aBoxMaximizedSurvives aBoxMinimizedComesBack
        ;;
    mutter)
        need mutter
        need jq
        socket=mutter-matrix
        (cd "$work" && exec "${base_env[@]}" GSETTINGS_BACKEND=memory mutter --headless --wayland \
            --no-x11 --wayland-display="$socket" --virtual-monitor 1024x768 >"$work/mutter.log" 2>&1) &
        pids+=($!)
        until_true '[ -S "$work/run/$socket" ]' 20 || fail_rest "mutter did not start: $(tail -2 "$work/mutter.log" | tr '\n' ' ')"
        start_wayland_program
        mark=$(wc -l <"$work/program.log")
        wayland_rows "$mark"
        kill -TERM "$program_pid" 2>/dev/null || true
        # No outside means: the window test asks for each state, as Qt's own title bar does.
        wayland_window_test DESKTOP_DECORATION=client
        note="asked by the program through Qt's own title bar's path (mutter without GNOME Shell has no outside means)"
        test_row full "$note" 'givenRoomAndBack(full screen)'
        test_row maximize "$note" 'givenRoomAndBack(maximized)'
        test_row boxes "the window test on mutter" aBoxTakesTheKeyboard aBoxMaximizedSurvives aBoxMinimizedComesBack aBoxShowsItsWholeTitle
        test_row close "Qt's own title bar's close, in the window test" theCloseBoxSaves
        ;;
    weston)
        need weston
        need jq
        socket=weston-matrix
        (cd "$work" && exec "${base_env[@]}" weston --backend=headless-backend.so --socket="$socket" \
            --idle-time=0 --width=1024 --height=768 >"$work/weston.log" 2>&1) &
        pids+=($!)
        until_true '[ -S "$work/run/$socket" ]' 20 || fail_rest "weston did not start: $(tail -2 "$work/weston.log" | tr '\n' ' ')"
        start_wayland_program
        mark=$(wc -l <"$work/program.log")
        wayland_rows "$mark"
        kill -TERM "$program_pid" 2>/dev/null || true
        wayland_window_test DESKTOP_DECORATION=client DESKTOP_KEYBOARD=none
        note="asked by the program through Qt's own title bar's path (weston has no outside means)"
        test_row full "$note" 'givenRoomAndBack(full screen)'
        test_row maximize "$note" 'givenRoomAndBack(maximized)'
        test_row boxes "the window test on weston (headless, it has no seat: no keyboard to take)" \
            aBoxTakesTheKeyboard aBoxMaximizedSurvives aBoxMinimizedComesBack aBoxShowsItsWholeTitle
        test_row close "Qt's own title bar's close, in the window test" theCloseBoxSaves
        ;;
    sway)
        need sway
        need swaymsg sway
        need jq
        need setpriv util-linux
        if [ "$(id -u)" = 0 ]; then
            # sway refuses root: a user of this run's own, removed afterwards.
            user=vostrel-mx-$$
            useradd --system --no-create-home --home-dir /nonexistent --shell /usr/sbin/nologin "$user" ||
                fail_rest "could not make the user $user"
            made_user=$user
            chown -R "$user" "$work/run" "$work/home" "$work/program"
            chmod 755 "$work"
            as_user=(setpriv --reuid="$user" --regid="$user" --init-groups --)
        fi
        printf 'output HEADLESS-1 mode 1024x768 position 0 0\ndefault_border normal\n' >"$work/sway.conf"
        (cd "$work" && exec "${as_user[@]}" "${base_env[@]}" WLR_BACKENDS=headless WLR_LIBINPUT_NO_DEVICES=1 \
            WLR_RENDERER=pixman sway -c "$work/sway.conf" >"$work/sway.log" 2>&1) &
        pids+=($!)
        until_true 'compgen -G "$work/run/sway-ipc.*.sock" >/dev/null && [ -S "$work/run/wayland-1" ]' 20 ||
            fail_rest "sway did not start: $(tail -2 "$work/sway.log" | tr '\n' ' ')"
        sock=$(compgen -G "$work/run/sway-ipc.*.sock")
        socket=wayland-1
        msg() { timeout 5 "${as_user[@]}" "${base_env[@]}" SWAYSOCK="$sock" swaymsg "$@"; }
        node() { msg -t get_tree | jq -c --arg id "$app_id" 'first(.. | objects | select(.app_id? == $id)
            | {type, fullscreen: .fullscreen_mode, w: .window_rect.width, h: .window_rect.height}) // empty'; }
        start_wayland_program
        until_true '[ -n "$(node)" ]' 5 || true
        mark=$(wc -l <"$work/program.log")
        wayland_rows "$mark"
        floating=$(node)
        if [ "$(jq -c '[.type, .w, .h]' <<<"$floating")" != "[\"floating_con\",$design_w,$design_h]" ]; then
            sed -i 's/^design	PASS	\(.*\)/design	FAIL	\1; sway holds it as '"${floating//\//\\/}"'/' "$rows"
        else
            sed -i 's/^design	PASS	\(.*\)/design	PASS	\1, floated by sway/' "$rows"
        fi
        crit="[app_id=\"$app_id\"]"
        msg "$crit fullscreen enable" >/dev/null
        until_true '[ "$(node | jq -r .fullscreen)" = 1 ]' 5 && sleep 1
        full=$(wl_info | jq -c .last_geometry)
        msg "$crit fullscreen disable" >/dev/null
        [ "$full" = "[1024,768]" ] && until_true '[ "$(node | jq -c "[.type, .w, .h]")" = "[\"floating_con\",$design_w,$design_h]" ]' 5 &&
            program_alive && wayland_back &&
            row full PASS "forced by sway (swaymsg fullscreen): took $full, floating again at ${design_w}x$design_h" ||
            row full FAIL "forced by sway: took $full, then $(node) ${why:-}"
        # sway maximizes nothing: its forced room is a tile.
        msg "$crit floating disable" >/dev/null
        until_true '[ "$(node | jq -r .type)" = con ]' 5 && sleep 1
        tiled=$(node | jq -c '[.w, .h]')
        msg "$crit floating enable" >/dev/null
        until_true '[ "$(node | jq -c "[.type, .w, .h]")" = "[\"floating_con\",$design_w,$design_h]" ]' 5 &&
            program_alive && wayland_back &&
            row maximize PASS "sway maximizes nothing; tiled by it (floating disable): kept its size in a tile of $tiled, floating again at ${design_w}x$design_h" ||
            row maximize FAIL "tiled by sway: then $(node) ${why:-}"
        msg "$crit kill" >/dev/null
        ended_by_close && row close PASS "closed by sway (swaymsg kill): saved, status 0" ||
            row close FAIL "closed by sway: $why"
        wayland_window_test DESKTOP_DECORATION=server
        test_row boxes "the window test on sway" aBoxTakesTheKeyboard aBoxMaximizedSurvives aBoxMinimizedComesBack
        ;;
    openbox | icewm)
        need Xvfb xvfb
        need xprop x11-utils
        need xwininfo x11-utils
        need xdotool
        need wmctrl
        need "$desktop"
        exec {fd}<> <(:)
        # -noreset: else the server starts afresh whenever its last client leaves, and
        # drops whoever connects meanwhile.
        Xvfb -displayfd "$fd" -noreset -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.log" 2>&1 &
        pids+=($!)
        read -r -t 20 -u "$fd" display || fail_rest "Xvfb did not start"
        base_env+=(DISPLAY=":$display")
        export DISPLAY=:$display
        if [ "$desktop" = openbox ]; then
            (exec "${base_env[@]}" openbox --sm-disable >"$work/wm.log" 2>&1) &
        else
            (exec "${base_env[@]}" icewm >"$work/wm.log" 2>&1) &
        fi
        pids+=($!)
        until_true 'xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"' 20 ||
            fail_rest "$desktop did not start: $(tail -2 "$work/wm.log" | tr '\n' ' ')"
        start_program QT_QPA_PLATFORM=xcb
        # The mapped window of that name (Qt names its hidden group leader too).
        find_window() {
            local id
            for id in $(xdotool search --name "^$1\$" 2>/dev/null); do
                xwininfo -id "$id" 2>/dev/null | grep -q IsViewable && { echo "$id"; return; }
            done
        }
        until_true '[ -n "$(find_window Vostrel)" ]' 20 ||
            fail_rest "the program's window did not map: $(tail -2 "$work/program.log" | tr '\n' ' ')"
        w=$(find_window Vostrel)
        xprop -spy -id "$w" WM_NORMAL_HINTS >"$work/hints.log" 2>&1 &
        pids+=($!)
        size() { xwininfo -id "$w" | awk '/Width:/ {w=$2} /Height:/ {h=$2} END {print w "x" h}'; }
        sleep 0.5
        [ "$(size)" = ${design_w}x$design_h ] && row design PASS "mapped at $(size), framed by $desktop" ||
            row design FAIL "mapped at $(size)"
        hints=$(xprop -id "$w" WM_NORMAL_HINTS)
        # State forced by the window manager, asked through EWMH.
        force() {
            wmctrl -i -r "$w" -b "add,$1"
            sleep 1
            given=$(size)
            program_alive || return 1
            wmctrl -i -r "$w" -b "remove,$1"
            until_true '[ "$(size)" = ${design_w}x$design_h ]' 5
        }
        force fullscreen && row full PASS "forced by $desktop (EWMH _NET_WM_STATE_FULLSCREEN): $given, back at ${design_w}x$design_h" ||
            row full FAIL "forced by $desktop: $given, then $(size)"
        force maximized_vert,maximized_horz && row maximize PASS "forced by $desktop (EWMH maximize): $given, back at ${design_w}x$design_h" ||
            row maximize FAIL "forced by $desktop: $given, then $(size)"
        if echo "$hints" | grep -q "program specified minimum size: $design_w by $design_h" &&
            echo "$hints" | grep -q "program specified maximum size: $design_w by $design_h" &&
            [ "$(grep -c 'WM_NORMAL_HINTS' "$work/hints.log")" = 1 ]; then
            row hints PASS "${design_w}x$design_h both as it mapped (WM_NORMAL_HINTS), none changed after"
        else
            row hints FAIL "$(tr '\n' ' ' <"$work/hints.log")"
        fi
        # The close question, by its mnemonic typed through the X server: a box of the window,
        # that takes the keyboard (Esc answers No).
        wmctrl -i -a "$w"
        sleep 0.3
        xdotool key alt+c
        until_true '[ -n "$(find_window 終了確認)" ]' 5 || true
        box=$(find_window 終了確認)
        transient=$( [ -n "$box" ] && xprop -id "$box" WM_TRANSIENT_FOR | awk '{print $NF}')
        xdotool key Escape
        until_true '[ -z "$(find_window 終了確認)" ]' 5 || true
        left=$(find_window 終了確認)
        run_window_test QT_QPA_PLATFORM=xcb
        test_row boxes "the window test on $desktop" aBoxTakesTheKeyboard aBoxMaximizedSurvives
        if [ -z "$box" ]; then
            sed -i 's/^boxes	PASS	\(.*\)/boxes	FAIL	\1; Alt+C opened no 終了確認/' "$rows"
        elif [ "$((transient))" != "$((w))" ] || [ -n "$left" ] || ! program_alive; then
            sed -i 's/^boxes	PASS	\(.*\)/boxes	FAIL	\1; 終了確認 WM_TRANSIENT_FOR '"$transient"' (the window is '"$w"'), '"${left:+still open after Esc}"'/' "$rows"
        else
            sed -i 's/^boxes	PASS	\(.*\)/boxes	PASS	\1; 終了確認 (Alt+C, then Esc, through the X server) transient for the window/' "$rows"
        fi
        # Identity: what the installed entry names.
        cmake --install "$build" --prefix "$work/prefix" >/dev/null
        entry=$work/prefix/share/applications/$app_id.desktop
        wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
        classes=$(xprop -id "$w" WM_CLASS)
        entry_file=$(xprop -id "$w" _KDE_NET_WM_DESKTOP_FILE)
        motif=$(xprop -id "$w" _MOTIF_WM_HINTS | sed 's/.*= //')
        IFS=', ' read -r flags functions decorations _ <<<"$motif"
        if ! echo "$classes" | grep -q "\"$wm_class\""; then
            row identity FAIL "WM_CLASS $classes, the entry's StartupWMClass $wm_class"
        elif [ "$entry_file" != "_KDE_NET_WM_DESKTOP_FILE(UTF8_STRING) = \"$app_id\"" ]; then
            row identity FAIL "$entry_file"
        elif ! ((flags & 0x1)) || ((functions & 0x11)) || { ((flags & 0x2)) && ((decorations & 0x41)); }; then
            row identity FAIL "the Motif hints offer maximize: $motif"
        else
            row identity PASS "WM_CLASS $wm_class as the entry's StartupWMClass, _KDE_NET_WM_DESKTOP_FILE $app_id, no maximize (Motif $motif)"
        fi
        wmctrl -i -c "$w"
        ended_by_close && row close PASS "closed by $desktop (EWMH _NET_CLOSE_WINDOW): saved, status 0" ||
            row close FAIL "closed by $desktop: $why"
        ;;
    *)
        fail_rest "no such desktop"
        ;;
    esac
    exit 0
fi

# --- Every desktop, side by side ---------------------------------------------------------
desktops=("$@")
[ ${#desktops[@]} -gt 0 ] || desktops=("${all[@]}")
for tool in jq dbus-run-session timeout /usr/bin/python3; do
    command -v "$tool" >/dev/null || { echo "desktop_matrix: $tool is not installed" >&2; exit 1; }
done
[ -x "$program" ] && [ -x "$window_test" ] || { echo "desktop_matrix: build $build first" >&2; exit 1; }
top=$(mktemp -d /tmp/desktop-matrix.XXXXXX)
chmod 755 "$top"
runners=()
cleanup_all() {
    local pid
    for pid in "${runners[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    [ -n "${KEEP_MATRIX:-}" ] || rm -rf "$top"
}
trap cleanup_all EXIT
trap 'exit 1' INT TERM
for d in "${desktops[@]}"; do
    mkdir -p "$top/$d"
    timeout -k 10 240 dbus-run-session -- bash "$0" "$build" "$app_id" --one "$d" "$top/$d" \
        >"$top/$d/runner.log" 2>&1 &
    runners+=($!)
done
for pid in "${runners[@]}"; do wait "$pid" || true; done

status=0
printf '%-9s' ""
for d in "${desktops[@]}"; do printf ' %-8s' "$d"; done
echo
for r in design hints full maximize boxes close identity; do
    printf '%-9s' "$r"
    for d in "${desktops[@]}"; do
        s=$(awk -F'\t' -v r="$r" '$1 == r {print $2}' "$top/$d/rows" 2>/dev/null | head -1)
        printf ' %-8s' "${s:-FAIL}"
        [ "$s" = PASS ] || status=1
    done
    echo
done
for d in "${desktops[@]}"; do
    echo "$d:"
    if [ ! -s "$top/$d/rows" ]; then
        echo "  FAIL: no rows: $(tail -3 "$top/$d/runner.log" | tr '\n' ' ')"
        continue
    fi
    awk -F'\t' '{printf "  %-9s %s: %s\n", $1, $2, $3}' "$top/$d/rows"
done
exit $status
