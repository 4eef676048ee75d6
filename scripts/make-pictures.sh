#!/usr/bin/env bash
# Remakes the README's pictures of the window (docs/window-light.png, docs/window-dark.png) from
# the demo data with `foldwright --snapshot`, in a home of its own so that no one's settings show.
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset default >/dev/null
cmake --build --preset default --target foldwright
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
run() {
  env HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_RUNTIME_DIR="$home" \
    build/default/foldwright --snapshot "$@"
}
run docs/window-light.png --demo
run docs/window-dark.png --demo --dark
echo "wrote docs/window-light.png and docs/window-dark.png"
