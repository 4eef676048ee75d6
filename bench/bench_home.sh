# Sourced by the benchmarks: a temp home of their own, signed in as "bench" through the test
# build's fake `gh`, with a projects folder and a seed clone to copy projects from.
#
#     bench_home <root> <fake gh> <files in the seed>

bench_home() {
    local root=$1 fake_gh=$2 files=$3
    export HOME="$root/home"
    export XDG_CONFIG_HOME="$HOME/.config" XDG_CACHE_HOME="$HOME/.cache" XDG_DATA_HOME="$HOME/.local/share"
    export XDG_RUNTIME_DIR="$root/runtime" TMPDIR="$root/tmp"
    export GIT_CONFIG_GLOBAL="$HOME/.gitconfig" GIT_CONFIG_NOSYSTEM=1
    export FOLDWRIGHT_FAKE_GH_STATE="$root/gh-state" FOLDWRIGHT_FAKE_GH_GITHUB="$root/github"
    mkdir -p "$HOME/Documents" "$HOME/.local/bin" "$XDG_CONFIG_HOME/foldwright" "$XDG_RUNTIME_DIR" "$TMPDIR" \
        "$FOLDWRIGHT_FAKE_GH_STATE" "$FOLDWRIGHT_FAKE_GH_GITHUB/bench"
    chmod 700 "$XDG_RUNTIME_DIR"
    # No background gc: it would pack the seed's objects while a benchmark copies them.
    printf '[user]\n\tname = Bench\n\temail = bench@example.com\n[init]\n\tdefaultBranch = main\n[gc]\n\tauto = 0\n' >"$GIT_CONFIG_GLOBAL"
    ln -s "$fake_gh" "$HOME/.local/bin/gh"
    echo "gho_bench" >"$FOLDWRIGHT_FAKE_GH_STATE/token"
    echo '{"login": "bench", "id": 1, "name": null}' >"$FOLDWRIGHT_FAKE_GH_STATE/user.json"
    echo '{"owner": "bench"}' >"$XDG_CONFIG_HOME/foldwright/defaults.json"
    (
        cd "$root"
        git init -q --bare origin.git
        git clone -q origin.git seed 2>/dev/null
        cd seed
        for i in $(seq 1 "$files"); do echo "$i" >"f$i.txt"; done
        git add -A && git commit -qm first && git push -q origin main
    )
}
