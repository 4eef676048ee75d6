#!/bin/bash
# How long `foldwright --status --no-fetch` takes over many local projects, next to other tools
# that report on a folder of git repositories, and next to the floor: the one git listing that a
# status check runs, six projects at a time, from a plain shell loop.
#
#     bench/status_mode_bench.sh [build folder=build/default] [counts="200 1000"]
#
# Installs its peers from Debian when they are missing (gita, mgitstatus, myrepos' mr). Works in
# a temp home of its own, signed in through the test build's fake `gh` (the owner has no
# repositories there, so every scanned project is listed and checked). Takes the best of three
# runs of each after one warm-up run. Goal: foldwright at most 1.2x the floor, and faster than
# every peer.

set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build/default}" && pwd)
counts=${2:-"200 1000"}
app="$build/foldwright"
fake_gh="$build/tests/fakes/bin/gh"
[ -x "$app" ] || { echo "no $app: build first" >&2; exit 1; }
[ -x "$fake_gh" ] || { echo "no $fake_gh: build the tests first" >&2; exit 1; }
. "$here/bench/bench_home.sh"

missing=()
command -v gita >/dev/null || missing+=(gita)
command -v mgitstatus >/dev/null || missing+=(mgitstatus)
command -v mr >/dev/null || missing+=(myrepos)
if [ ${#missing[@]} -gt 0 ]; then
    echo "installing ${missing[*]}"
    sudo=""
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# Seconds, best of three after a warm-up, for the command in "$@".
best_of_three() {
    "$@" >/dev/null 2>&1 || true
    local best=""
    for _ in 1 2 3; do
        local start end took
        start=$(date +%s.%N)
        "$@" >/dev/null 2>&1 || true
        end=$(date +%s.%N)
        took=$(echo "$end - $start" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$took < $best" | bc -l)" -eq 1 ]; then best=$took; fi
    done
    printf '%.3f' "$best"
}

ratio() { printf '%.2f' "$(echo "$1 / $2" | bc -l)"; }

base_tmp=${TMPDIR:-/tmp}
for count in $counts; do
    root=$(mktemp -d "$base_tmp/foldwright-status-bench-XXXXXX")
    trap 'rm -rf "$root"' EXIT
    echo "making $count projects in $root"
    bench_home "$root" "$fake_gh" 50
    mrconfig="$HOME/.mrconfig"
    : >"$mrconfig"
    : >"$root/list.txt"
    for i in $(seq 0 $((count - 1))); do
        p="$HOME/Documents/p$i"
        cp -a "$root/seed" "$p"
        git config -f "$p/.git/config" remote.origin.url "https://github.com/bench/p$i"
        if [ $((i % 3)) -eq 0 ]; then echo x >"$p/new.txt"; fi
        echo "$p" >>"$root/list.txt"
        printf '[Documents/p%d]\ncheckout = true\n\n' "$i" >>"$mrconfig"
    done
    xargs gita add <"$root/list.txt" >/dev/null 2>&1

    # The floor: the one git listing of a status check (no fetch), six projects at a time.
    floor() { xargs -P 6 -I{} git -C {} --no-optional-locks status --porcelain=v2 --branch <"$root/list.txt"; }
    ours() { "$app" --status --no-fetch; }
    gita_ll() { gita ll; }
    mgit() { mgitstatus -d 1 "$HOME/Documents"; }
    mr_status() { (cd "$HOME" && mr -j 6 status); }

    lines=$("$app" --status --no-fetch | grep -c '^HERE ' || true)
    echo "foldwright lists $lines projects here (the settings row included)"

    t_floor=$(best_of_three floor)
    t_ours=$(best_of_three ours)
    t_gita=$(best_of_three gita_ll)
    t_mgit=$(best_of_three mgit)
    t_mr=$(best_of_three mr_status)

    echo
    echo "$count projects                        seconds   x floor"
    printf '  floor: 6-way shell loop of git      %7s   %s\n' "$t_floor" "1.00"
    printf '  foldwright --status --no-fetch      %7s   %s  (goal <= 1.20)\n' "$t_ours" "$(ratio "$t_ours" "$t_floor")"
    printf '  mr -j 6 status                      %7s   %s   foldwright/mr = %s\n' "$t_mr" \
        "$(ratio "$t_mr" "$t_floor")" "$(ratio "$t_ours" "$t_mr")"
    printf '  gita ll                             %7s   %s   foldwright/gita = %s\n' "$t_gita" \
        "$(ratio "$t_gita" "$t_floor")" "$(ratio "$t_ours" "$t_gita")"
    printf '  mgitstatus                          %7s   %s   foldwright/mgitstatus = %s\n' "$t_mgit" \
        "$(ratio "$t_mgit" "$t_floor")" "$(ratio "$t_ours" "$t_mgit")"
    echo

    rm -rf "$root"
    trap - EXIT
done
