#!/usr/bin/env bash
# Installs what is missing, builds and runs every test headless: the suite, the fuzzers'
# short runs, then the suite again under AddressSanitizer and UndefinedBehaviorSanitizer.
# What a test skipped, and why, is listed after each run of the suite.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh test
export QT_QPA_PLATFORM=offscreen
jobs=$(nproc)

# The skips QtTest reported in the last run of a build's suite.
skips() {
    local log="$1/Testing/Temporary/LastTest.log"
    if grep -q '^SKIP   :' "$log" 2>/dev/null; then
        echo "Skipped here, and why:"
        grep '^SKIP   :' "$log" | sed 's/^SKIP   : */  /'
    fi
}

cmake --preset debug >/dev/null
cmake --build --preset debug -j "$jobs"
ctest --preset debug
skips build/debug

if [ -d tests/fuzz ]; then
  cmake --preset fuzz >/dev/null
  cmake --build --preset fuzz -j "$jobs"
  bash tests/fuzz/run-short.sh build/fuzz
fi

cmake --preset asan >/dev/null
cmake --build --preset asan -j "$jobs"
ctest --preset asan
skips build/asan
