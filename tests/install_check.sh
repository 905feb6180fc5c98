#!/usr/bin/env bash
# The README's install step, as a user runs it, into a home of its own: then what a desktop
# sees of it. The desktop entry found by its id through GIO (as GNOME's launchers and
# gtk-launch find it), its icon resolved by GTK's icon theme lookup at a launcher's sizes,
# the AppStream metainfo valid beside the entry and the icon (appstreamcli).
# Usage: install_check.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
for tool in appstreamcli desktop-file-validate /usr/bin/python3; do
    command -v "$tool" >/dev/null ||
        { echo "install_check: $tool is not installed (Debian's appstream, desktop-file-utils, python3-gi)" >&2; exit 1; }
done
/usr/bin/python3 -c 'import gi; gi.require_version("Gtk", "3.0")' 2>/dev/null ||
    { echo "install_check: GTK's Python binding is missing (Debian's python3-gi, gir1.2-gtk-3.0)" >&2; exit 1; }
export HOME=$home
unset XDG_DATA_HOME XDG_DATA_DIRS XDG_CONFIG_HOME

# The README's step.
cmake --install "$build" --prefix ~/.local >/dev/null

# The README's removal: what the install listed is all it put there.
manifest=$build/install_manifest.txt
installed=$(cd ~/.local && find . -type f -printf '%P\n' | sort)
listed=$(sed "s|^$HOME/.local/||" "$manifest" | sort)
if [ "$installed" != "$listed" ]; then
    echo "install_check: install_manifest.txt does not list what was installed:" >&2
    diff <(echo "$listed") <(echo "$installed") >&2 || true
    exit 1
fi

entry=~/.local/share/applications/org.vostrel.Vostrel.desktop
grep -qx 'Icon=vostrel' "$entry"
grep -qx 'StartupNotify=true' "$entry"
grep -qx 'StartupWMClass=vostrel' "$entry"
grep -qx "Exec=$HOME/.local/bin/vostrel" "$entry"
desktop-file-validate "$entry"
appstreamcli validate --no-net ~/.local/share/metainfo/org.vostrel.Vostrel.metainfo.xml
appstreamcli validate-tree --no-net ~/.local

/usr/bin/python3 - <<'PY'
import os, sys
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import Gio, Gtk

home = os.environ["HOME"]
app = Gio.DesktopAppInfo.new("org.vostrel.Vostrel.desktop")
if app is None:
    sys.exit("install_check: no desktop entry org.vostrel.Vostrel.desktop on the desktop's path")
if app.get_commandline() != f"{home}/.local/bin/vostrel":
    sys.exit(f"install_check: the entry starts {app.get_commandline()!r}")
icon = app.get_icon()
if icon is None:
    sys.exit("install_check: the entry names no icon")
theme = Gtk.IconTheme.new()
for size in (16, 24, 32, 48, 64, 128, 256):
    info = theme.lookup_icon(icon.to_string(), size, 0)
    if info is None or not info.get_filename().startswith(f"{home}/.local/share/icons/"):
        sys.exit(f"install_check: GTK finds no icon {icon.to_string()!r} at {size} px")
print("install: the entry and its icon are where the desktop looks")
PY

# A launcher's search finds it by its purpose (GNOME's search asks GIO), in English and in
# Japanese, as the entry's Keywords, GenericName and Comment give it.
for lang in C ja_JP.UTF-8; do
    for word in mail SMTP メール 送信; do
        LANGUAGE=${lang%%_*} LANG=$lang /usr/bin/python3 - "$word" <<'PY'
import os, sys
import gi
from gi.repository import Gio
word = sys.argv[1]
found = [i for group in Gio.DesktopAppInfo.search(word) for i in group]
if "org.vostrel.Vostrel.desktop" not in found:
    sys.exit(f"install_check: a launcher's search for {word!r} ({os.environ['LANG']}) finds {found}")
PY
    done
done
ja=$(LANGUAGE=ja LANG=ja_JP.UTF-8 /usr/bin/python3 -c '
import gi
from gi.repository import Gio
a = Gio.DesktopAppInfo.new("org.vostrel.Vostrel.desktop")
print(a.get_generic_name(), "/", a.get_description())')
case $ja in *メール*/*メール*) ;; *) echo "install_check: no Japanese GenericName and Comment: $ja" >&2; exit 1 ;; esac
echo "install: a launcher finds it by mail, SMTP, メール and 送信 ($ja)"
# Removing the listed files leaves no file behind, and no menu entry.
xargs -d '\n' rm -- <"$manifest"
left=$(find ~/.local -type f)
[ -z "$left" ] || { echo "install_check: left after removing the listed files: $left" >&2; exit 1; }
echo "install: removing the files the manifest lists leaves none"
echo "install: all checks passed"
