#!/usr/bin/env bash
# Installs what is missing, builds Vostrel (the release build) and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake --preset release >/dev/null
cmake --build --preset release --target vostrel
exec build/release/vostrel
