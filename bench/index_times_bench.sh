#!/bin/bash
# Repeated status checks of one large project after its files' times changed (a copy without
# -p, a restore from a backup), next to plain `git status`, which refreshes git's saved times
# after its first run.
#
#     [KEEP=1] bench/index_times_bench.sh [build folder=build/default] [files=200000] [checks=5]
#
# Works in a temp home of its own, signed in through the test build's fake `gh`. Prints the
# seconds of each `foldwright --status --no-fetch` in turn, then of each plain `git status`
# after the same change of times.

set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build/default}" && pwd)
files=${2:-200000}
checks=${3:-5}
app="$build/foldwright"
fake_gh="$build/tests/fakes/bin/gh"
[ -x "$app" ] || { echo "no $app: build first" >&2; exit 1; }
[ -x "$fake_gh" ] || { echo "no $fake_gh: build the tests first" >&2; exit 1; }
. "$here/bench/bench_home.sh"

root=$(mktemp -d "${TMPDIR:-/tmp}/foldwright-index-times-bench-XXXXXX")
trap '[ -n "${KEEP:-}" ] || rm -rf "$root"' EXIT
echo "making a project of $files files in $root"
bench_home "$root" "$fake_gh" "$files"
project="$HOME/Documents/big"
cp -r "$root/seed" "$project" # without -p: every file gets new times
git config -f "$project/.git/config" remote.origin.url "https://github.com/bench/big"

seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1 || true
    end=$(date +%s.%N)
    printf '%.3f' "$(echo "$end - $start" | bc -l)"
}

restamp() { find "$project" -path "$project/.git" -prune -o -type f -exec touch -d '2020-01-01' {} +; }

restamp
printf 'foldwright --status --no-fetch:'
for _ in $(seq 1 "$checks"); do printf ' %s' "$(seconds "$app" --status --no-fetch)"; done
echo
restamp
printf 'git status:                    '
for _ in $(seq 1 "$checks"); do printf ' %s' "$(seconds git -C "$project" status --porcelain)"; done
echo
