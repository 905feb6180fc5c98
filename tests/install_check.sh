#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop sees of it: the
# AppStream metainfo and the desktop entry (appstreamcli), the icon by its theme name.
# Usage: install_check.sh BUILD_DIR
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
desktop="$prefix/share/applications/org.vostrel.Vostrel.desktop"
grep -qx 'Icon=vostrel' "$desktop"
grep -qx 'StartupNotify=true' "$desktop"
grep -qx 'StartupWMClass=vostrel' "$desktop"
grep -qx "Exec=$prefix/bin/vostrel" "$desktop"
test -f "$prefix/share/icons/hicolor/scalable/apps/vostrel.svg"
test -f "$prefix/share/icons/hicolor/128x128/apps/vostrel.png"
appstreamcli validate --no-net "$prefix/share/metainfo/org.vostrel.Vostrel.metainfo.xml"
appstreamcli validate-tree --no-net "$prefix"
echo "install: all checks passed"
