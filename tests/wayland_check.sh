#!/usr/bin/env bash
# Runs the window's Wayland test on a compositor of its own: weston's headless backend, on
# a socket in a runtime directory that goes again afterwards. Checks that the window tells
# the compositor the program's desktop identity (its app_id). A machine where weston cannot
# start fails this test; it does not pass silently.
# Usage: wayland_check.sh TEST_BINARY PROGRAM APP_ID
set -euo pipefail
test_binary=$1
program=$2
app_id=$3
runtime=$(mktemp -d)
chmod 700 "$runtime"
weston_pid=
cleanup() {
    [ -n "$weston_pid" ] && kill "$weston_pid" 2>/dev/null && wait "$weston_pid" 2>/dev/null || true
    rm -rf "$runtime"
}
trap cleanup EXIT
export XDG_RUNTIME_DIR=$runtime
socket=vostrel-test
if ! command -v weston >/dev/null; then
    echo "wayland_check: weston is not installed (Debian's weston)" >&2
    exit 1
fi
weston --backend=headless-backend.so --socket=$socket --idle-time=0 --width=1024 --height=768 \
    >"$runtime/weston.log" 2>&1 &
weston_pid=$!
for _ in $(seq 100); do
    [ -S "$runtime/$socket" ] && break
    sleep 0.1
done
if [ ! -S "$runtime/$socket" ]; then
    echo "wayland_check: weston did not start:" >&2
    cat "$runtime/weston.log" >&2
    exit 1
fi
status=0
WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
    timeout 120 "$test_binary" 2>"$runtime/client.log" || status=$?
grep -v '^\[' "$runtime/client.log" >&2 || true
if [ $status -ne 0 ]; then
    echo "wayland_check: the window's test failed (exit $status)" >&2
    grep -E 'error|Protocol' "$runtime/client.log" | tail -5 >&2 || true
    exit 1
fi
# The program itself, as started from its launcher: the app_id its window gives. It runs
# from a directory of its own, where its settings file may go.
mkdir "$runtime/program"
cp "$program" "$runtime/program/vostrel"
WAYLAND_DISPLAY=$socket QT_QPA_PLATFORM=wayland WAYLAND_DEBUG=client \
    "$runtime/program/vostrel" 2>"$runtime/program.log" &
program_pid=$!
for _ in $(seq 100); do
    grep -q 'set_app_id' "$runtime/program.log" && break
    sleep 0.1
done
kill "$program_pid" 2>/dev/null || true
wait "$program_pid" 2>/dev/null || true
if ! grep -q "xdg_toplevel@[0-9]*\.set_app_id(\"$app_id\")" "$runtime/program.log"; then
    echo "wayland_check: the program's window did not give the app_id $app_id:" >&2
    grep -o 'set_app_id([^)]*)' "$runtime/program.log" >&2 || true
    exit 1
fi
echo "wayland: all checks passed"
