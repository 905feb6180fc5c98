#!/usr/bin/env bash
# Takes a screenshot of the real window under Xvfb: docs/screenshot.png.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh shot
cmake --preset debug >/dev/null
cmake --build --preset debug --target vostrel >/dev/null
out=${1:-docs/screenshot.png}
mkdir -p "$(dirname "$out")"
# A program directory of its own, so the shot shows the defaults and writes no settings
# next to the build.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cp build/debug/vostrel "$tmp/"
xvfb-run -a -s "-noreset -screen 0 640x600x24" bash -c "
  '$tmp/vostrel' & pid=\$!
  sleep 2
  import -window root -crop 312x493+0+0 +repage '$out'
  kill \$pid" 
echo "wrote $out"
