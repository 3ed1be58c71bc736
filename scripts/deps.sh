#!/bin/bash
# Installs the Debian packages of the named lists in scripts/packages (run, test, desktop). Does nothing (and
# needs no network) when everything is already there.
#   scripts/deps.sh [--allow-removals] LIST...
# Never removes a package unless --allow-removals is given: when installing the missing ones would remove one (a
# desktop's own sound server, say), it names what would go and exits with status 3 before apt changes anything.
# Leaves the system's choices among alternatives (x-window-manager, x-terminal-emulator, ...) as they were: a new
# package that would take over a group in automatic mode gets a priority below the group's choice.
set -euo pipefail
usage() { echo "usage: $0 [--allow-removals] LIST..." >&2; exit 2; }
allow_removals=false
names=()
for argument in "$@"; do
  case "$argument" in
    --allow-removals) allow_removals=true ;;
    -*) usage ;;
    *) names+=("$argument") ;;
  esac
done
[ ${#names[@]} -gt 0 ] || usage
lists="$(cd "$(dirname "$0")" && pwd)/packages"

packages=()
for list in "${names[@]}"; do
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

# What apt would do, without doing it: "Remv <package> [<version>]" for each package it would remove.
plan=$(apt-get -s install --no-install-recommends "${missing[@]}" </dev/null) || {
  echo "apt cannot install: ${missing[*]}" >&2
  exit 1
}
removals=$(sed -n 's/^Remv \([^ ]*\).*/\1/p' <<<"$plan" | tr '\n' ' ')
removals=${removals% }
if [ -n "$removals" ] && ! $allow_removals; then
  echo "Installing them would remove these installed packages: $removals" >&2
  echo "Nothing was installed or removed." >&2
  exit 3
fi

# From `update-alternatives --query` output: an alternative's priority; the group's slave links ("name link"
# lines); an alternative's slave targets ("name target" lines).
priority_of() {
  awk -v path="$2" '$1 == "Alternative:" { here = ($2 == path) } here && $1 == "Priority:" { print $2 }' <<<"$1"
}
group_slaves() {
  awk '/^Alternative:/ { exit } /^[A-Za-z]/ { inside = ($1 == "Slaves:"); next } inside { print $1, $2 }' <<<"$1"
}
slaves_of() {
  awk -v path="$2" '$1 == "Alternative:" { here = ($2 == path); inside = 0; next }
                    here && /^[A-Za-z]/ { inside = ($1 == "Slaves:"); next }
                    here && inside && NF == 2 { print $1, $2 }' <<<"$1"
}

# Gives each alternative that the install added to a group and that ranks as high as the group's choice of before
# a priority just below that choice, so that the group, still automatic, points where it pointed. The alternative
# keeps its slave links.
keep_alternative() {
  local name=$1 before=$2 listed=$3
  local query link chosen path priority slave target
  query=$(update-alternatives --query "$name" 2>/dev/null) || return 0
  link=$(sed -n 's/^Link: //p' <<<"$query")
  chosen=$(priority_of "$query" "$before")
  # The old choice is gone (a package removed with --allow-removals): there is nothing to keep.
  [ -n "$chosen" ] || return 0
  while read -r path; do
    priority=$(priority_of "$query" "$path")
    if [[ " $listed " == *" $path "* ]] || [ "$priority" -lt "$chosen" ]; then
      continue
    fi
    local slaves=()
    while read -r slave target; do
      slaves+=(--slave "$(group_slaves "$query" | awk -v slave="$slave" '$1 == slave { print $2 }')" "$slave"
        "$target")
    done < <(slaves_of "$query" "$path")
    "${sudo[@]}" update-alternatives --quiet --install "$link" "$name" "$path" $((chosen - 1)) "${slaves[@]}"
    echo "$name stays $before (automatic): $path now ranks below it, priority $((chosen - 1)) (was $priority)"
  done < <(sed -n 's/^Alternative: //p' <<<"$query")
}

selections=$(update-alternatives --get-selections 2>/dev/null || true)
declare -A known
while read -r name mode _; do
  if [ "$mode" = auto ]; then
    known[$name]=$(update-alternatives --list "$name" 2>/dev/null | tr '\n' ' ' || true)
  fi
done <<<"$selections"
remove=(--no-remove)
$allow_removals && remove=()
installed=0
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${remove[@]}" \
  "${missing[@]}" </dev/null || installed=$?
# Installing never turns a group chosen by hand to automatic, but a new package with a higher priority takes over
# an automatic one (openbox's 90 against xfwm4's or mutter's 60).
while read -r name mode value; do
  [ "$mode" = auto ] || continue
  # A group whose every alternative went with a removed package is gone: nothing to keep.
  now=$(update-alternatives --query "$name" 2>/dev/null | sed -n 's/^Value: //p' || true)
  if [ -n "$now" ] && [ "$now" != "$value" ]; then
    keep_alternative "$name" "$value" "${known[$name]:-}"
  fi
done <<<"$selections"
exit $installed
