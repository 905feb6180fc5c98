#!/usr/bin/env bash
# Does each new status text reach a screen reader? Headless, bounded, self-cleaning.
#
#   a11y_check.sh [--orca [--fields]] [--silent] [--role ROLE] [--app-name NAME] [--] CMD [ARGS...]
#
# CMD is the program under test (tests/a11y/status_probe: the real window). It must read
# one status text per line on standard input and show it; the texts sent are those of
# $STATUS_TEXTS (newline-separated; default the four of a send pass).
#
# Phase 1 (always): the program's window is active (with --role, of that AT-SPI role, such
#   as "frame"), and a pyatspi listener must
#   see, for each text, the event Orca presents: object:state-changed:showing detail1=1 from
#   a notification inside a status bar, one of its children, whose text (its children's
#   names) is that text.
# Phase 2 (--orca): Orca 43 itself runs (no speech server, braille to its monitor window),
#   its debug log line-buffered through a pty; each text must appear in it as
#   "SPEECH OUTPUT: '<text>" and "BRAILLE: Line 0: '<text>'".
# --fields (with --orca): the window's fields hold the values of a settings file the check
#   writes (CMD reads it from $A11Y_PROBE_INI); Orca must speak the first field's whole value
#   once as the window opens, and each field's whole value once as Tab (typed through the X
#   server) reaches it, 本文 its first line.
# --silent inverts both: the baseline, e.g. "proto plain --stdin", where the label's name
#   change must arrive (phase 1) and Orca must ignore it (phase 2) and speak nothing.
#
# Exit 0 on success; otherwise 1 with a line starting "FAIL:", also when a tool is missing.
# Debian packages: xvfb dbus-daemon libglib2.0-bin at-spi2-core python3-pyatspi procps
# coreutils, and for --orca: orca (brings gsettings-desktop-schemas) bsdutils (script), and
# for --fields xdotool.
# Takes about 1 s without Orca, 5 s with it, 20 s with the fields.
set -euo pipefail

HERE=$(cd "$(dirname "$0")" && pwd)/a11y
ORCA=0 FIELDS=0 SILENT=0 APP_NAME=status_probe WINDOW_ROLE=
while [[ $# -gt 0 ]]; do
    case $1 in
    --orca) ORCA=1 ;;
    --fields) FIELDS=1 ;;
    --silent) SILENT=1 ;;
    --app-name) APP_NAME=$2; shift ;;
    --role) WINDOW_ROLE=$2; shift ;;
    --) shift; break ;;
    *) break ;;
    esac
    shift
done
[[ $# -gt 0 ]] || { echo "FAIL: usage: $0 [--orca] [--silent] [--app-name NAME] [--] CMD" >&2; exit 1; }
: "${STATUS_TEXTS:=$'送信開始\nサーバに接続しました\n送信中\n 9時 05分 送信完了'}"
STEP_TIMEOUT=${STEP_TIMEOUT:-30}   # seconds for each wait for what the program or Orca does
TOTAL_TIMEOUT=${TOTAL_TIMEOUT:-240} # seconds for the whole run, a backstop

fail() { echo "FAIL: $*"; exit 1; }
need() { # command package
    command -v "$1" >/dev/null 2>&1 || { echo "FAIL: $1 not found (apt-get install $2)"; exit 1; }
}

# Re-run inside a private session bus, the whole run bounded.
if [[ -z ${A11Y_TEST_INNER:-} ]]; then
    need dbus-run-session dbus-daemon
    need timeout coreutils
    opts=(--app-name "$APP_NAME" ${WINDOW_ROLE:+--role "$WINDOW_ROLE"})
    [[ $ORCA == 1 ]] && opts+=(--orca)
    [[ $FIELDS == 1 ]] && opts+=(--fields)
    [[ $SILENT == 1 ]] && opts+=(--silent)
    rc=0
    A11Y_TEST_INNER=1 timeout -k 10 "$TOTAL_TIMEOUT" \
        dbus-run-session -- "$0" "${opts[@]}" -- "$@" || rc=$?
    [[ $rc == 124 || $rc == 137 ]] && echo "FAIL: the run took more than ${TOTAL_TIMEOUT}s"
    exit "$rc"
fi

need Xvfb xvfb
need gdbus libglib2.0-bin
[[ -x /usr/libexec/at-spi-bus-launcher ]] ||
    { echo "FAIL: /usr/libexec/at-spi-bus-launcher not found (apt-get install at-spi2-core)"; exit 1; }
/usr/bin/python3 -c 'import pyatspi' 2>/dev/null ||
    { echo "FAIL: /usr/bin/python3 cannot import pyatspi (apt-get install python3-pyatspi)"; exit 1; }
if [[ $ORCA == 1 ]]; then
    need orca orca
    need script bsdutils
fi
[[ $FIELDS == 1 ]] && need xdotool xdotool
[[ -x $1 ]] || { echo "FAIL: $1 is not an executable program"; exit 1; }

# Orca runs under script(1), in a session of its own. It ends first and alone, so that
# script(1) reaps it: a zombie "orca" left to init would make the next Orca refuse to start.
# Orca blocked in a call does not act on SIGTERM: after 5 s it gets SIGKILL.
stop_orca() {
    local pid i kids
    kids=$(pgrep -P "$ORCA_PID" || true)
    for pid in $kids; do kill -TERM "$pid" 2>/dev/null || true; done
    for ((i = 0; i < 100; i++)); do kill -0 "$ORCA_PID" 2>/dev/null || break; sleep 0.05; done
    for pid in $kids; do kill -KILL "$pid" 2>/dev/null || true; done
    for ((i = 0; i < 40; i++)); do kill -0 "$ORCA_PID" 2>/dev/null || break; sleep 0.05; done
    kill -KILL "$ORCA_PID" 2>/dev/null || true
    wait "$ORCA_PID" 2>/dev/null || true
    ORCA_PID=
}

TMP=$(mktemp -d /tmp/a11y-status-test.XXXXXX)
PIDS=()
cleanup() {
    local rc=$? pid i
    set +e
    exec 3>&- 4>&- 2>/dev/null
    [[ -n ${ORCA_PID:-} ]] && stop_orca
    for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do kill -TERM "${PIDS[i]}" 2>/dev/null; done
    for ((i = 0; i < 50; i++)); do # up to 5 s for them to go
        local alive=0
        for pid in "${PIDS[@]}"; do kill -0 "$pid" 2>/dev/null && alive=1; done
        [[ $alive == 0 ]] && break
        sleep 0.1
    done
    for pid in "${PIDS[@]}"; do kill -KILL "$pid" 2>/dev/null; done
    wait 2>/dev/null
    # What our processes started and left (e.g. the accessibility bus's daemon): they name
    # our private runtime directory.
    for pid in $(pgrep -f -- "$TMP" 2>/dev/null); do kill -KILL "$pid" 2>/dev/null; done
    rm -rf "$TMP"
    exit "$rc"
}
trap cleanup EXIT
trap 'exit 130' INT TERM HUP

mkdir -p "$TMP/home" "$TMP/run" "$TMP/prefs"
chmod 700 "$TMP/run"
export HOME=$TMP/home XDG_RUNTIME_DIR=$TMP/run GSETTINGS_BACKEND=memory
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
unset AT_SPI_BUS_ADDRESS WAYLAND_DISPLAY NO_AT_BRIDGE

# wait_for FILE STRING PID [FROM]: until FILE has the fixed STRING (at line FROM or after),
# returning 0; 2 once PID is gone, 1 once the step's time is up. Sets FOUND to its line.
wait_for() {
    local deadline=$((SECONDS + STEP_TIMEOUT))
    until FOUND=$(tail -n +"${4:-1}" "$1" 2>/dev/null | grep -nF -m1 -- "$2" | cut -d: -f1) &&
        [[ -n $FOUND ]]; do
        kill -0 "$3" 2>/dev/null || return 2
        ((SECONDS < deadline)) || return 1
        sleep 0.05
    done
    FOUND=$((FOUND + ${4:-1} - 1))
}

# The X server, on a display number it picks itself; -noreset, else it starts afresh each
# time its last client leaves and drops whoever connects meanwhile.
Xvfb -displayfd 5 -noreset -screen 0 1024x768x24 -nolisten tcp 5>"$TMP/display" >"$TMP/xvfb.log" 2>&1 &
PIDS+=($!)
deadline=$((SECONDS + STEP_TIMEOUT))
until [[ -s $TMP/display ]]; do
    ((SECONDS < deadline)) || fail "Xvfb did not start: $(tail -1 "$TMP/xvfb.log")"
    sleep 0.05
done
export DISPLAY=:$(head -1 "$TMP/display")

# The accessibility bus and its registry, each waited for as it appears: gdbus watches the
# bus for the name, however long a loaded machine takes to start it, within what is left of
# the run's own bound. (Asking org.a11y.Bus before the launcher owns the name would make
# D-Bus start another.)
/usr/libexec/at-spi-bus-launcher --launch-immediately >"$TMP/bus.log" 2>&1 &
PIDS+=($!)
left() { echo $((TOTAL_TIMEOUT - SECONDS - 10 > 1 ? TOTAL_TIMEOUT - SECONDS - 10 : 1)); }
gdbus wait --session --timeout "$(left)" org.a11y.Bus ||
    fail "the accessibility bus did not come up: $(tail -1 "$TMP/bus.log")"
A11Y=$(gdbus call --session --dest org.a11y.Bus --object-path /org/a11y/bus \
    --method org.a11y.Bus.GetAddress | sed "s/^('\(.*\)',)$/\1/")
[[ -n $A11Y ]] || fail "the accessibility bus gave no address"
gdbus wait --address "$A11Y" --activate org.a11y.atspi.Registry --timeout "$(left)" \
    org.a11y.atspi.Registry || fail "the accessibility registry did not come up"

mapfile -t TEXTS <<<"$STATUS_TEXTS"

# The fields' values (--fields), in the order Tab walks them, each with what Orca must say
# as it reaches the field: its whole value once (selected, as Tab selects it); none for an
# empty field or the check box; 本文's first line.
FIELD_VALUES=(127.0.0.1 5 a@example.jp b@example.jp "" 件名テスト "" 本文の一行目)
FIELD_SAID=("127.0.0.1." "5 selected." "a@example.jp selected." "b@example.jp selected." ""
    "件名テスト selected." "" "本文の一行目.")
if [[ $FIELDS == 1 ]]; then
    printf '%s\r\n' "${FIELD_VALUES[@]:0:6}" " 0 " "本文の一行目" "二行目" >"$TMP/fields.ini"
    export A11Y_PROBE_INI=$TMP/fields.ini
fi

# start_app LOG: the program, its standard input on fd 3, until its window is active.
start_app() {
    rm -f "$TMP/in"
    mkfifo "$TMP/in"
    "$@" <"$TMP/in" >"$TMP/$APP_LOG" 2>&1 &
    PIDS+=($!)
    APP_PID=$!
    exec 3>"$TMP/in"
    /usr/bin/python3 "$HERE/wait_active.py" "$APP_NAME" "$STEP_TIMEOUT" ${WINDOW_ROLE:+--role "$WINDOW_ROLE"} ||
        fail "$APP_NAME showed no active window (log: $(tail -2 "$TMP/$APP_LOG" | tr '\n' ' '))"
}
stop_app() {
    exec 3>&-
    local deadline=$((SECONDS + STEP_TIMEOUT))
    while kill -0 "$APP_PID" 2>/dev/null; do
        ((SECONDS < deadline)) || { kill -TERM "$APP_PID"; break; }
        sleep 0.05
    done
}

# --- Phase 1: what AT-SPI carries -------------------------------------------------------
/usr/bin/python3 "$HERE/listen.py" --app "$APP_NAME" --ready "$TMP/ready" >"$TMP/events.log" 2>&1 &
PIDS+=($!)
LISTENER=$!
deadline=$((SECONDS + STEP_TIMEOUT))
until [[ -e $TMP/ready ]]; do
    ((SECONDS < deadline)) || fail "the pyatspi listener did not start: $(tail -1 "$TMP/events.log")"
    sleep 0.05
done
APP_LOG=app1.log start_app "$@"
FROM=1 # each text is looked for after the line where the one before it was found
for text in "${TEXTS[@]}"; do
    printf '%s\n' "$text" >&3
    shown="EVENT object:state-changed:showing detail1=1 role=notification name='' parent=status bar text='$text' reached=yes"
    if [[ $SILENT == 1 ]]; then
        # The name change must come (so the text did change), and no notification.
        wait_for "$TMP/events.log" "EVENT object:property-change:accessible-name detail1=0 role=label name='$text'" "$APP_PID" "$FROM" ||
            fail "phase 1: no accessible-name event for '$text'"
        grep -qF "role=notification" "$TMP/events.log" &&
            fail "phase 1: a notification event came though none was expected"
    else
        wait_for "$TMP/events.log" "$shown" "$APP_PID" "$FROM" || {
            grep -qF "${shown% reached=yes} reached=no" "$TMP/events.log" &&
                fail "phase 1: the notification with text '$text' is not among its status bar's children"
            fail "phase 1: no showing=1 notification event with text '$text' within ${STEP_TIMEOUT}s"
        }
    fi
    FROM=$((FOUND + 1))
    echo "phase 1: ok: '$text'"
done
stop_app
kill -TERM "$LISTENER" 2>/dev/null || true

# --- Phase 2: what Orca says -------------------------------------------------------------
if [[ $ORCA == 1 ]]; then
    # A terminal makes Python line-buffer Orca's debug file, so each line can be waited for.
    orca=(script -qfec "orca -u '$TMP/prefs' -d speech -e braille-monitor --debug-file /dev/tty"
        "$TMP/orca.log")
    # Orca refuses to start while another "orca" process of this user exists: another
    # suite's, run at the same time. Where it can (as root), Orca runs in a process namespace
    # of its own, where it sees no other; its script(1) is the namespace's first process, and
    # all in it end with it. Elsewhere the check waits for the other Orca to end.
    if [[ $(id -u) == 0 ]] && unshare --pid --fork --kill-child --mount-proc true 2>/dev/null; then
        orca=(unshare --pid --fork --kill-child --mount-proc "${orca[@]}")
    else
        deadline=$((SECONDS + STEP_TIMEOUT))
        while pgrep -u "$(id -u)" -x orca >/dev/null; do
            ((SECONDS < deadline)) || fail "phase 2: another Orca runs for this user (Orca allows one)"
            sleep 0.1
        done
    fi
    APP_LOG=app2.log start_app "$@"
    "${orca[@]}" </dev/null >/dev/null 2>&1 &
    PIDS+=($!)
    ORCA_PID=$!
    wait_for "$TMP/orca.log" "SCRIPT MANAGER: Setting active script: $APP_NAME " "$ORCA_PID" || {
        grep -q "Another screen reader process is already running" "$TMP/orca.log" &&
            fail "phase 2: another Orca runs for this user (Orca refuses a second one)"
        fail "phase 2: Orca did not take $APP_NAME as active application: $(tail -1 "$TMP/orca.log")"
    }
    FROM=$FOUND
    if [[ $FIELDS == 1 ]]; then
        # The window opens with the focus in the first field.
        wait_for "$TMP/orca.log" "SPEECH OUTPUT: '${FIELD_SAID[0]}'" "$ORCA_PID" "$FROM" ||
            fail "phase 2: Orca did not speak the first field's value '${FIELD_VALUES[0]}' as the window opened: $(grep -F "SPEECH OUTPUT" "$TMP/orca.log" | tail -2 | tr -d '\r' | tr '\n' ' ')"
        echo "phase 2: ok: the first field read whole"
    fi
    for text in "${TEXTS[@]}"; do
        printf '%s\n' "$text" >&3
        if [[ $SILENT == 1 ]]; then
            # Orca's verdict on the name change is the line after the event's.
            wait_for "$TMP/orca.log" "object:property-change:accessible-name for [label | $text]" "$ORCA_PID" "$FROM" ||
                fail "phase 2: Orca got no accessible-name event for '$text'"
            wait_for "$TMP/orca.log" "EVENT MANAGER: Ignoring event type due to role" "$ORCA_PID" "$FOUND" ||
                fail "phase 2: Orca did not ignore the name change of '$text'"
            grep -qF "SPEECH OUTPUT: '$text" "$TMP/orca.log" && fail "phase 2: Orca spoke '$text'"
        else
            wait_for "$TMP/orca.log" "SPEECH OUTPUT: '$text" "$ORCA_PID" "$FROM" ||
                fail "phase 2: Orca did not speak '$text' within ${STEP_TIMEOUT}s"
            wait_for "$TMP/orca.log" "BRAILLE: Line 0: '$text'" "$ORCA_PID" "$FOUND" ||
                fail "phase 2: Orca did not braille '$text'"
        fi
        FROM=$((FOUND + 1))
        echo "phase 2: ok: '$text'"
    done
    if [[ $FIELDS == 1 ]]; then
        # Tab through the fields, as a user types it.
        starts=()
        for ((i = 1; i < ${#FIELD_VALUES[@]}; i++)); do
            xdotool key Tab
            wait_for "$TMP/orca.log" "SPEECH OUTPUT: 'tab '" "$ORCA_PID" "$FROM" ||
                fail "phase 2: Orca did not hear Tab $i"
            starts+=("$FOUND")
            FROM=$((FOUND + 1))
            said=${FIELD_SAID[i]}
            if [[ -n $said ]]; then
                wait_for "$TMP/orca.log" "SPEECH OUTPUT: '$said'" "$ORCA_PID" "$FROM" ||
                    fail "phase 2: Orca did not say '$said' as Tab reached it: $(tail -n +"$FROM" "$TMP/orca.log" | grep -F "SPEECH OUTPUT" | tr -d '\r' | tr '\n' ' ')"
                FROM=$((FOUND + 1))
            else
                sleep 0.5
            fi
        done
        sleep 1 # what Orca says after the last Tab
        # Once: between one Tab and the next, no other utterance holds the value or a cut of
        # it (the last character dropped).
        for ((i = 1; i < ${#FIELD_VALUES[@]}; i++)); do
            value=${FIELD_VALUES[i]}
            [[ -n ${FIELD_SAID[i]} && ${#value} -gt 1 ]] || continue
            from=${starts[i - 1]}
            to=${starts[i]:-$(wc -l <"$TMP/orca.log")}
            n=$(sed -n "${from},${to}p" "$TMP/orca.log" | grep -cF "SPEECH OUTPUT: '${value:0:${#value}-1}" || true)
            [[ $n == 1 ]] || fail "phase 2: Orca spoke '$value' $n times as Tab reached it: $(sed -n "${from},${to}p" "$TMP/orca.log" | grep -F "SPEECH OUTPUT" | tr -d '\r' | tr '\n' ' ')"
            echo "phase 2: ok: '$value' read whole, once"
        done
    fi
    stop_orca
    if [[ -n ${KEEP_ORCA_LOG:-} ]]; then tr -d '\r' <"$TMP/orca.log" >"$KEEP_ORCA_LOG"; fi
fi
if [[ -n ${KEEP_EVENTS_LOG:-} ]]; then cp "$TMP/events.log" "$KEEP_EVENTS_LOG"; fi
echo "${#TEXTS[@]} passed, 0 failed"
