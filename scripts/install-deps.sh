#!/usr/bin/env bash
# Installs the Debian 12 packages that are missing. Usage: install-deps.sh run|test|shot
set -euo pipefail

packages=(build-essential cmake ninja-build pkg-config libxcb1-dev qt6-base-dev qt6-translations-l10n qt6-wayland fonts-ipafont-gothic)
case "${1:-run}" in
  run) ;;
  test) packages+=(python3-aiosmtpd clang libclang-rt-14-dev libbenchmark-dev appstream locales
                   fonts-noto-cjk xvfb xauth x11-utils xdotool libsm-dev libice-dev tzdata
                   desktop-file-utils python3-gi gir1.2-gtk-3.0 hicolor-icon-theme
                   at-spi2-core python3-pyatspi dbus-daemon dbus-bin libglib2.0-bin orca bsdutils procps
                   weston sway jq kwin-wayland kwin-style-breeze mutter openbox icewm wmctrl strace
                   libemail-mime-perl neomutt libxcb-damage0-dev) ;;
  shot) packages+=(xvfb xauth imagemagick) ;;
  *) echo "usage: $0 run|test|shot" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=()
[ "$(id -u)" -eq 0 ] || sudo=(sudo)
echo "Installing: ${missing[*]}"
# A package manager busy elsewhere (an update at login, another install) is waited for, for
# up to ten minutes, rather than failed at once.
apt=(apt-get -o DPkg::Lock::Timeout=600)
"${sudo[@]}" "${apt[@]}" update -qq
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y -qq --no-install-recommends \
    "${missing[@]}"
