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

root=$(mktemp -d "${TMPDIR:-/tmp}/foldwright-settings-bench-XXXXXX")
trap 'rm -rf "$root"' EXIT
export HOME="$root/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
export XDG_RUNTIME_DIR="$root/runtime" TMPDIR="$root/tmp"
export GIT_CONFIG_GLOBAL="$HOME/.gitconfig" GIT_CONFIG_NOSYSTEM=1
export FOLDWRIGHT_FAKE_GH_STATE="$root/gh-state" FOLDWRIGHT_FAKE_GH_GITHUB="$root/github"
settings="$XDG_CONFIG_HOME/foldwright/defaults.json"
mkdir -p "$HOME/Documents" "$HOME/.local/bin" "$(dirname "$settings")" "$XDG_RUNTIME_DIR" "$TMPDIR" \
    "$FOLDWRIGHT_FAKE_GH_STATE" "$FOLDWRIGHT_FAKE_GH_GITHUB/bench"
chmod 700 "$XDG_RUNTIME_DIR"
printf '[user]\n\tname = Bench\n\temail = bench@example.com\n[init]\n\tdefaultBranch = main\n' >"$GIT_CONFIG_GLOBAL"
ln -s "$fake_gh" "$HOME/.local/bin/gh"
echo "gho_bench" >"$FOLDWRIGHT_FAKE_GH_STATE/token"
echo '{"login": "bench", "id": 1, "name": null}' >"$FOLDWRIGHT_FAKE_GH_STATE/user.json"

echo "making $count projects in $root"
(
    cd "$root"
    git init -q --bare origin.git
    git clone -q origin.git seed 2>/dev/null
    cd seed
    echo one >f.txt
    git add -A && git commit -qm first && git push -q origin main
)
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
