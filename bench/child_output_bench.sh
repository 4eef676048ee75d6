#!/bin/bash
# Peak memory and time of `foldwright --status --no-fetch` when GitHub's answer is far too large:
# a repository list of 200 MB, one without end, and one of 10,000 repositories (ten times the
# most the app lists, also drawn as the window draws it). Each case once, after a run with the
# usual small list for comparison.
#
#     bench/child_output_bench.sh [build folder=build/default] [app=<build>/foldwright]
#
# The second argument lets an older build of the app run against this build's fake `gh` (which
# can flood its answer). Works in a temp home of its own, signed in as "bench"; needs GNU time
# (/usr/bin/time, Debian's `time`). A run that has not ended after 60 seconds is stopped and
# counted as hung. Goal: every case ends within seconds and a few hundred MB at most; the two
# oversized answers count as GitHub out of reach, and the big list shows 1,000 repositories.

set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build/default}" && pwd)
app=${2:-$build/foldwright}
fake_gh="$build/tests/fakes/bin/gh"
[ -x "$app" ] || { echo "no $app: build first" >&2; exit 1; }
[ -x "$fake_gh" ] || { echo "no $fake_gh: build the tests first" >&2; exit 1; }
[ -x /usr/bin/time ] || { echo "GNU time is needed (apt-get install time)" >&2; exit 1; }
. "$here/bench/bench_home.sh"

root=$(mktemp -d "${TMPDIR:-/tmp}/foldwright-output-bench-XXXXXX")
trap 'rm -rf "$root"' EXIT
bench_home "$root" "$fake_gh" 1
state="$FOLDWRIGHT_FAKE_GH_STATE"

# A repository list of `count` entries, as `gh repo list --json` prints it.
big_list() {
    local count=$1 i
    printf '['
    for ((i = 0; i < count; i++)); do
        [ "$i" -eq 0 ] || printf ','
        printf '{"name":"r%d","isArchived":false,"url":"https://github.com/bench/r%d","defaultBranchRef":{"name":"main"}}' "$i" "$i"
    done
    printf ']\n'
}

# Makes the fake answer `repo list` by the rule in $1 (JSON object without "prefix"), or normally.
rule() {
    if [ -z "$1" ]; then rm -f "$state/failures.json"; return; fi
    printf '[{"prefix": ["repo", "list"], %s}]\n' "$1" >"$state/failures.json"
}

# One run: peak resident memory, seconds, the report's second line and its repository rows.
measure() {
    local name=$1 out="$root/out.txt" stats="$root/stats.txt" status=0
    /usr/bin/time -f '%M %e' -o "$stats" timeout 60 "$app" --status --no-fetch >"$out" 2>/dev/null || status=$?
    local kb seconds rows line
    read -r kb seconds < <(tail -n 1 "$stats")
    rows=$(grep -cE '^(HERE|     ) ' "$out" || true)
    line=$(sed -n 2p "$out")
    [ "$status" -eq 124 ] && line="(hung: stopped after 60 s)"
    printf '  %-26s %8d MB %8.2f s %7d rows   %s\n' "$name" $((kb / 1024)) "$seconds" "$rows" "$line"
}

echo "app: $app"
printf '  %-26s %11s %10s %12s   %s\n' "answer" "peak" "time" "listed" "second line"
rule ""
measure "usual (no repositories)"
rule '"floodBytes": 209715200'
measure "200 MB, then the list"
rule '"floodBytes": -1'
measure "without end"
# The list as a JSON text: it holds no backslashes, only quotes to escape.
listed=$(big_list 10000 | sed 's/"/\\"/g')
rule '"exit": 0, "stdout": "'"$listed"'"'
measure "10,000 repositories"

# The same list drawn as the window draws it, its section of projects not here open.
/usr/bin/time -f '%M %e' -o "$root/stats.txt" timeout 120 env QT_QPA_PLATFORM=offscreen \
    "$app" --snapshot "$root/window.png" --expanded >/dev/null 2>&1 || true
read -r kb seconds < <(tail -n 1 "$root/stats.txt")
printf '  %-26s %8d MB %8.2f s   (--snapshot --expanded)\n' "10,000, window drawn" $((kb / 1024)) "$seconds"
