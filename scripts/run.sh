#!/usr/bin/env bash
# Installs what is missing, builds Vostrel and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh run
cmake --preset debug >/dev/null
cmake --build --preset debug --target vostrel
exec build/debug/vostrel
