#!/usr/bin/env bash
# Takes Foldwright off this computer for the person running this. First the app takes out what it
# put into the person's settings (`foldwright --uninstall`): Claude Code's links into the settings
# clone become plain copies, the auto-save hook leaves Claude Code's settings, the login item
# goes, and the clone goes when GitHub holds all of it. Then this removes what scripts/install.sh
# added and the app's own settings file. Projects and their folders are never touched.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${HOME:-}" ] || [ "${HOME#/}" = "$HOME" ]; then
  echo "uninstall.sh: HOME must name your home folder." >&2
  exit 1
fi

app="$HOME/Applications/Foldwright.app"
data="${XDG_DATA_HOME:-$HOME/.local/share}"
[ "${data#/}" != "$data" ] || data="$HOME/.local/share"
config="${XDG_CONFIG_HOME:-$HOME/.config}"
[ "${config#/}" != "$config" ] || config="$HOME/.config"

# A running copy would put back what is taken out.
for exe in /proc/[0-9]*/exe; do
  target=$(readlink "$exe" 2>/dev/null) || continue
  if [ "$target" = "$app/bin/foldwright" ] || [ "$target" = "$app/bin/foldwright (deleted)" ]; then
    echo "Foldwright is running: choose Quit in its window, then run this again." >&2
    exit 1
  fi
done

program="$app/bin/foldwright"
if [ ! -x "$program" ]; then
  # The app's folder is gone already: the build does the same work.
  cmake --preset default >/dev/null
  cmake --build --preset default --target foldwright
  program=build/default/foldwright
fi
if ! "$program" --uninstall; then
  echo "uninstall.sh: Foldwright's files stay, so you can run this again once that is mended." >&2
  exit 1
fi

# Removes the folders left empty, from `$1` up to (not including) `$2`.
remove_empty_up_to() {
  local folder=$1 stop=$2
  while [ "$folder" != "$stop" ] && [ "${folder#"$stop"/}" != "$folder" ]; do
    rmdir "$folder" 2>/dev/null || break
    folder=$(dirname "$folder")
  done
}

rm -f "$data/applications/foldwright.desktop"
remove_empty_up_to "$data/applications" "$data"
for icon in "$data"/icons/hicolor/*/apps/foldwright.png; do
  [ -e "$icon" ] || continue
  rm -f "$icon"
  remove_empty_up_to "$(dirname "$icon")" "$data"
done

# Folders made for these files go too when nothing else is in them.
rmdir "$data" 2>/dev/null || true

rm -rf "$app"
remove_empty_up_to "$HOME/Applications" "$HOME"

# The settings file goes; a file that could not be read and was set aside beside it is the
# person's own and stays.
rm -f "$config/foldwright/defaults.json"
remove_empty_up_to "$config/foldwright" "$config"
remove_empty_up_to "$config/autostart" "$config"
if [ -n "${XDG_RUNTIME_DIR:-}" ]; then
  rm -f "$XDG_RUNTIME_DIR/foldwright/app.foldwright.claudeTurn"
  remove_empty_up_to "$XDG_RUNTIME_DIR/foldwright" "$XDG_RUNTIME_DIR"
fi

echo "Removed Foldwright. Your projects and their folders are as they were."
