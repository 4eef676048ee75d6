#!/usr/bin/env bash
# Runs a built test pass with decoy programs first on PATH and fails when any of them ran: a test
# must never start a program that merely happens to be installed on the machine.
#
#     scripts/check-hermetic.sh [preset] [ctest arguments...]     (preset: default or asan)
#
# Each decoy (gh and the desktop's openers and notifiers) appends its name and arguments to a
# record file and exits 1. To check the machine's own places too, copy a decoy to
# /usr/local/bin/gh by hand on a machine where nothing else is running tests.
set -euo pipefail
cd "$(dirname "$0")/.."
preset=${1:-default}
shift || true

decoys=$(mktemp -d /tmp/foldwright-decoys-XXXXXX)
record="$decoys/calls.txt"
: >"$record"
for name in gh xdg-open gio gvfs-open kde-open kde-open5 kioclient5 gnome-open exo-open \
            x-www-browser www-browser sensible-browser firefox chromium notify-send \
            pkcon gnome-software plasma-discover; do
  cat >"$decoys/$name" <<EOF
#!/bin/sh
printf '%s' "$name" >>"$record"
for a in "\$@"; do printf ' %s' "\$a" >>"$record"; done
printf '\n' >>"$record"
exit 1
EOF
  chmod +x "$decoys/$name"
done

export QT_QPA_PLATFORM=offscreen
status=0
PATH="$decoys:$PATH" ctest --preset "$preset" "$@" || status=$?

if [ -s "$record" ]; then
  echo "== programs of the machine were started (from $record):"
  cat "$record"
  exit 1
fi
echo "== no decoy was started"
rm -rf "$decoys"
exit $status
