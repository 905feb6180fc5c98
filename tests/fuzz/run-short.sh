#!/usr/bin/env bash
# Runs each fuzzer for a short fixed number of runs from its seed corpus.
# Usage: run-short.sh BUILD_DIR [RUNS]
set -euo pipefail
build=${1:-build/fuzz}
runs=${2:-20000}
here=$(cd "$(dirname "$0")" && pwd)
for target in fuzz_dialogue fuzz_settings fuzz_message; do
  bin="$build/tests/fuzz/$target"
  [ -x "$bin" ] || { echo "$bin is missing; build the fuzz preset first"; exit 1; }
  work=$(mktemp -d)
  log="$work.log"
  echo "== $target: $runs runs"
  # New inputs go to the scratch directory; the seeds in the repo stay as they are.
  status=0
  "$bin" -runs="$runs" -max_len=8192 "$work" "$here/corpus/$target" >"$log" 2>&1 || status=$?
  grep -E "DONE|ERROR|SUMMARY|Test unit written" "$log" || true
  if [ "$status" -ne 0 ]; then
    tail -40 "$log"
    echo "$target failed (exit $status)"
    rm -rf "$work" "$log"
    exit 1
  fi
  rm -rf "$work" "$log"
done
echo "fuzzers: all passed"
