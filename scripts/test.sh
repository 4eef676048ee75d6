#!/usr/bin/env bash
# Installs the dependencies, then builds and runs every test twice: a normal build and an
# AddressSanitizer + UndefinedBehaviorSanitizer build. Ends with the failed tests of both passes,
# so the end of a long log says what went wrong.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export QT_QPA_PLATFORM=offscreen
status=0
failed=()
for preset in default asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset"
  if ! ctest --preset "$preset"; then
    status=1
    failed+=("$preset")
  fi
done
for preset in "${failed[@]}"; do
  echo "== $preset pass: failed tests"
  cat "build/$preset/Testing/Temporary/LastTestsFailed.log" 2>/dev/null || echo "(no list: the pass ended early)"
done
exit $status
