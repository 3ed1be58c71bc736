#!/bin/bash
# Installs the Debian packages of the named lists in scripts/packages (run, test, desktop). Does nothing (and
# needs no network) when everything is already there.
set -euo pipefail
[ $# -gt 0 ] || { echo "usage: $0 LIST..." >&2; exit 2; }
lists="$(cd "$(dirname "$0")" && pwd)/packages"

packages=()
for list in "$@"; do
  [ -f "$lists/$list.txt" ] || { echo "no package list $lists/$list.txt" >&2; exit 2; }
  read -r -a words <<<"$(sed 's/#.*//' "$lists/$list.txt" | tr '\n' ' ')"
  packages+=("${words[@]}")
done

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null || true)
  [ "$status" = "installed" ] || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
  sudo=()
elif command -v sudo >/dev/null 2>&1; then
  sudo=(sudo)
else
  echo "These packages are missing and neither root nor sudo is available: ${missing[*]}" >&2
  exit 1
fi
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}" </dev/null
