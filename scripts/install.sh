#!/usr/bin/env bash
# Builds Foldwright when needed and installs it for the person running this, so that it appears in
# the desktop's application list and auto-save, opening at login and updates work:
#
#   ~/Applications/Foldwright.app/bin/foldwright    the program
#   ~/Applications/Foldwright.app/Info.ini          its version
#   ~/.local/share/applications/foldwright.desktop  the launcher
#   ~/.local/share/icons/hicolor/<n>x<n>/apps/foldwright.png
#
# Running it again installs the newer build in place. scripts/uninstall.sh takes it all away.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${HOME:-}" ] || [ "${HOME#/}" = "$HOME" ]; then
  echo "install.sh: HOME must name your home folder." >&2
  exit 1
fi

scripts/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default --target foldwright app_icons

build=build/default
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
app="$HOME/Applications/Foldwright.app"
data="${XDG_DATA_HOME:-$HOME/.local/share}"
[ "${data#/}" != "$data" ] || data="$HOME/.local/share"
launcher="$data/applications/foldwright.desktop"
icons="$data/icons/hicolor"

# Each file is written beside its place and then renamed into it: a running copy keeps the
# program it started with, and nobody ever sees half a file.
place() { # place <mode> <source> <destination>
  mkdir -p "$(dirname "$3")"
  local temp
  temp=$(mktemp "$(dirname "$3")/.$(basename "$3").install-XXXXXX")
  cat "$2" >"$temp"
  chmod "$1" "$temp"
  mv -f "$temp" "$3"
}

# The Exec= value for a program path, by the desktop-entry rules: quoted when it holds a
# reserved character, with ", `, $ and \ escaped, and the quoting's backslashes escaped again
# for the string value; "%" doubled.
exec_value() {
  local path=$1 escaped
  escaped=$(printf '%s' "$path" | sed -e 's/[\\"`$]/\\&/g' -e 's/%/%%/g')
  case "$path" in
    *[[:space:]\"\'\\\>\<~\|\&\;\$\*\?\#\`\(\)]*)
      printf '"%s"' "$escaped" | sed -e 's/\\/\\\\/g' ;;
    *) printf '%s' "$escaped" ;;
  esac
}

place 755 "$build/foldwright" "$app/bin/foldwright"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
info="$work/Info.ini"
cat >"$info" <<EOF
; Foldwright's information, written by scripts/install.sh
CFBundleShortVersionString=$version
EOF
place 644 "$info" "$app/Info.ini"

for png in "$build"/icons/hicolor/*/apps/foldwright.png; do
  size=$(basename "$(dirname "$(dirname "$png")")")
  place 644 "$png" "$icons/$size/apps/foldwright.png"
done
# The desktop notices new icons when their theme folder changes.
touch "$icons"

entry="$work/foldwright.desktop"
cat >"$entry" <<EOF
[Desktop Entry]
Type=Application
Name=Foldwright
GenericName=GitHub project sync
Comment=Keep your project folders in step with GitHub
Exec=$(exec_value "$app/bin/foldwright")
Icon=foldwright
Terminal=false
Categories=Development;RevisionControl;
StartupNotify=false
StartupWMClass=Foldwright
EOF
if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry"
fi
place 644 "$entry" "$launcher"

echo "Installed Foldwright $version in $app."
# Quoted for the shell, so that a home folder's spaces or "$" are pasted as they are.
printf 'Start it from the application list (Foldwright), or: %q &\n' "$app/bin/foldwright"
