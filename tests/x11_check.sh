#!/usr/bin/env bash
# The installed program's window under X11 (an Xvfb of its own): its Motif hints offer no
# maximize, and its WM_CLASS is what the installed desktop entry's StartupWMClass says, so a
# shell matches the window to its launcher. A machine without Xvfb fails this test.
# Usage: x11_check.sh BUILD_DIR
set -euo pipefail
build=$1
work=$(mktemp -d)
xvfb_pid=
program_pid=
cleanup() {
    [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
for tool in Xvfb xprop xwininfo; do
    command -v $tool >/dev/null || { echo "x11_check: $tool is not installed" >&2; exit 1; }
done
cmake --install "$build" --prefix "$work/prefix" >/dev/null
entry="$work/prefix/share/applications/org.vostrel.Vostrel.desktop"
wm_class=$(sed -n 's/^StartupWMClass=//p' "$entry")
[ -n "$wm_class" ] || { echo "x11_check: no StartupWMClass in $entry" >&2; exit 1; }

exec {fd}<> <(:)
Xvfb -displayfd $fd -nolisten tcp >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r -t 20 -u $fd display || { echo "x11_check: Xvfb did not start" >&2; exit 1; }
export DISPLAY=:$display
QT_QPA_PLATFORM=xcb "$work/prefix/bin/vostrel" >"$work/program.log" 2>&1 &
program_pid=$!
window=
for _ in $(seq 100); do
    window=$(xwininfo -root -tree | sed -n 's/^ *\(0x[0-9a-f]*\) "Vostrel".*/\1/p' | head -1)
    [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || { echo "x11_check: no window named Vostrel" >&2; cat "$work/program.log" >&2; exit 1; }

classes=$(xprop -id "$window" WM_CLASS)
echo "$classes"
echo "$classes" | grep -q "\"$wm_class\"" || { echo "x11_check: WM_CLASS is not $wm_class" >&2; exit 1; }
# The desktop entry named on the window itself, as KWin matches a window to its entry.
entry_file=$(xprop -id "$window" _KDE_NET_WM_DESKTOP_FILE)
echo "$entry_file"
[ "$entry_file" = "_KDE_NET_WM_DESKTOP_FILE(UTF8_STRING) = \"$(basename "$entry" .desktop)\"" ] ||
    { echo "x11_check: the window names no desktop entry $(basename "$entry" .desktop)" >&2; exit 1; }
# _MOTIF_WM_HINTS: flags, functions, decorations, ...; maximize is function bit 0x10 and
# decoration bit 0x40, and "all" (bit 0x1) would include it.
hints=$(xprop -id "$window" _MOTIF_WM_HINTS | sed 's/.*= //')
echo "_MOTIF_WM_HINTS: $hints"
IFS=', ' read -r flags functions decorations _ <<<"$hints"
(( flags & 0x1 )) || { echo "x11_check: the hints leave the functions to the window manager" >&2; exit 1; }
(( !(functions & 0x11) )) || { echo "x11_check: the hints offer maximize" >&2; exit 1; }
(( !(flags & 0x2) || !(decorations & 0x41) )) || { echo "x11_check: a maximize button" >&2; exit 1; }
echo "x11: all checks passed"
