#!/usr/bin/env bash
# Installs the dependencies, builds Foldwright and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target foldwright
exec build/default/foldwright "$@"
