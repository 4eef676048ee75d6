#!/bin/bash
# How many times `foldwright --status` opens the settings file over many projects, counted with
# strace, and how long it takes with a settings file that cannot be used (nested 100,000 deep, and
# 50 MB). Goal: at most 2 opens, and the broken files refused at once.
#
#     bench/settings_opens_bench.sh [build folder=build/default] [count=200]
#
# Works in a temp home of its own, signed in through the test build's fake `gh`; the owner has
# no repositories there, so every scanned project is listed and checked.

set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build/default}" && pwd)
count=${2:-200}
app="$build/foldwright"
fake_gh="$build/tests/fakes/bin/gh"
[ -x "$app" ] || { echo "no $app: build first" >&2; exit 1; }
[ -x "$fake_gh" ] || { echo "no $fake_gh: build the tests first" >&2; exit 1; }
command -v strace >/dev/null || { echo "strace is needed (apt-get install strace)" >&2; exit 1; }
. "$here/bench/bench_home.sh"

root=$(mktemp -d "${TMPDIR:-/tmp}/foldwright-settings-bench-XXXXXX")
trap 'rm -rf "$root"' EXIT
settings="$root/home/.config/foldwright/defaults.json"
echo "making $count projects in $root"
bench_home "$root" "$fake_gh" 1
for i in $(seq 0 $((count - 1))); do
    cp -a "$root/seed" "$HOME/Documents/p$i"
    git config -f "$HOME/Documents/p$i/.git/config" remote.origin.url "https://github.com/bench/p$i"
done

# Opens of the settings file by the app (its children are git and gh, which never open it).
opens() {
    strace -f -e trace=open,openat -o "$root/trace" "$app" --status --no-fetch >"$root/out" 2>/dev/null || true
    grep -c 'foldwright/defaults.json' "$root/trace" || true
}
seconds() {
    local start end
    start=$(date +%s.%N)
    "$app" --status --no-fetch >"$root/out" 2>/dev/null || true
    end=$(date +%s.%N)
    printf '%.2f' "$(echo "$end - $start" | bc -l)"
}

echo '{"owner": "bench", "autoSave": false, "hiddenLooseFolders": []}' >"$settings"
touch -d '1 hour ago' "$settings"
listed=$("$app" --status --no-fetch | grep -c '^HERE ' || true)
echo "foldwright lists $listed projects here (the settings row included)"
printf '  settings file opens during --status:        %s   (goal <= 2)\n' "$(opens)"
printf '  --status with the settings file:            %ss\n' "$(seconds)"

python3 -c "import sys; sys.stdout.write('[' * 100000 + ']' * 100000)" >"$settings"
printf '  --status, settings nested 100,000 deep:     %ss  (%s opens)\n' "$(seconds)" "$(opens)"
head -c 50000000 /dev/zero | tr '\0' ' ' >"$settings"
printf '  --status, settings file of 50 MB:           %ss  (%s opens)\n' "$(seconds)" "$(opens)"
