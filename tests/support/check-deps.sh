#!/bin/bash
# Runs scripts/deps.sh, and the test and run commands that call it, against a stand-in apt that reports what the
# real one would remove (a desktop's PipeWire packages, which conflict with PulseAudio) and that installs openbox as
# its package does, registering it for x-window-manager at priority 90. update-alternatives is the real one, on a
# root of its own; dpkg-query reports every package missing; cmake must never be reached.
#   check-deps.sh SOURCE_DIR WORK_DIR
set -uo pipefail
source=$1
work=$2
rm -rf "$work"
mkdir -p "$work/bin" "$work/root"
root="$work/root"
log="$work/commands.log"
failures=0
fail() {
  echo "FAILED: $*"
  failures=$((failures + 1))
}

stand_in() {
  printf '#!/bin/bash\n%s\n' "$2" >"$work/bin/$1"
  chmod +x "$work/bin/$1"
}
stand_in dpkg-query 'exit 1'
stand_in sudo 'exec "$@"'
stand_in cmake "echo \"cmake \$*\" >>'$log'; exit 1"
stand_in update-alternatives "exec /usr/bin/update-alternatives --root '$root' \"\$@\""
# REMOVES: the packages the simulation reports it would remove.
stand_in apt-get "$(
  cat <<EOF
echo "apt-get \$*" >>'$log'
[ "\$1" = update ] && exit 0
if [ "\$1" = -s ]; then
  for package in \$REMOVES; do echo "Remv \$package [1.0]"; done
  exit 0
fi
if [[ " \$* " == *" --no-remove "* ]] && [ -n "\$REMOVES" ]; then
  echo "E: Packages need to be removed but remove is disabled."
  exit 100
fi
if [[ " \$* " == *" openbox "* ]]; then
  update-alternatives --quiet --install /usr/bin/x-window-manager x-window-manager /usr/bin/openbox 90 \\
    --slave /usr/share/man/man1/x-window-manager.1.gz x-window-manager.1.gz /usr/share/man/man1/openbox.1.gz
fi
if [[ " \$* " == *" lxterminal "* ]]; then
  update-alternatives --quiet --install /usr/bin/x-terminal-emulator x-terminal-emulator /usr/bin/lxterminal 30
fi
# Removing the only terminal there was takes its group with it.
if [[ " \$* " != *" --no-remove "* ]] && [[ " \$REMOVES " == *" gnome-terminal "* ]]; then
  update-alternatives --quiet --remove-all x-terminal-emulator
fi
EOF
)"

# A desktop with xfwm4 as its window manager and GNOME's terminal, both chosen automatically.
fresh_root() {
  rm -rf "$root"
  mkdir -p "$root/usr/bin" "$root/usr/share/man/man1" "$root/etc/alternatives" "$root/var/lib/dpkg/alternatives" \
    "$root/var/log"
  for program in xfwm4 openbox gnome-terminal lxterminal; do
    touch "$root/usr/bin/$program"
    chmod +x "$root/usr/bin/$program"
  done
  touch "$root/usr/share/man/man1/xfwm4.1.gz" "$root/usr/share/man/man1/openbox.1.gz"
  "$work/bin/update-alternatives" --quiet --install /usr/bin/x-window-manager x-window-manager /usr/bin/xfwm4 60 \
    --slave /usr/share/man/man1/x-window-manager.1.gz x-window-manager.1.gz /usr/share/man/man1/xfwm4.1.gz
  "$work/bin/update-alternatives" --quiet --install /usr/bin/x-terminal-emulator x-terminal-emulator \
    /usr/bin/gnome-terminal 40
  : >"$log"
}

selections() { "$work/bin/update-alternatives" --get-selections | tr -s ' '; }
expected_selections="x-terminal-emulator auto /usr/bin/gnome-terminal
x-window-manager auto /usr/bin/xfwm4"

# Each row: what the stand-in apt would remove; the command; its exit status; a pattern its output must hold;
# whether apt installs, and with --no-remove; the alternatives afterwards, when not as before.
rows=(
  "pipewire-alsa pipewire-audio|scripts/deps.sh run test|3|would remove these installed packages: pipewire-alsa pipewire-audio|no"
  "pipewire-alsa pipewire-audio|scripts/test.sh|1|would remove .*pipewire-audio.*--allow-removals|no"
  "pipewire-alsa pipewire-audio|scripts/run.sh|1|would remove .*pipewire-audio.*--allow-removals run|no"
  "pipewire-alsa pipewire-audio|scripts/deps.sh --allow-removals run test|0|x-window-manager stays /usr/bin/xfwm4|yes"
  "|scripts/deps.sh run test|0|x-window-manager stays /usr/bin/xfwm4 \(automatic\): /usr/bin/openbox now ranks below it, priority 59 \(was 90\)|yes, --no-remove"
  "gnome-terminal|scripts/deps.sh --allow-removals run test|0|x-window-manager stays /usr/bin/xfwm4|yes|x-window-manager auto /usr/bin/xfwm4"
)
for row in "${rows[@]}"; do
  IFS='|' read -r removes command status pattern installs expected <<<"$row"
  failures_before=$failures
  fresh_root
  output=$(cd "$source" && env PATH="$work/bin:$PATH" REMOVES="$removes" $command 2>&1)
  ran=$?
  name="$command with ${removes:-no removals}"
  [ "$ran" -eq "$status" ] || fail "$name: exit status $ran, not $status"
  grep -Eq "$pattern" <<<"$(tr '\n' ' ' <<<"$output")" || fail "$name: the output lacks /$pattern/"
  install_line=$(grep -E '^apt-get install ' "$log")
  case "$installs" in
    no) [ -z "$install_line" ] || fail "$name: apt installed: $install_line" ;;
    yes) [[ -n "$install_line" && " $install_line " != *" --no-remove "* ]] || fail "$name: apt install: $install_line" ;;
    *) [[ " $install_line " == *" --no-remove "* ]] || fail "$name: apt install without --no-remove: $install_line" ;;
  esac
  ! grep -q '^cmake' "$log" || fail "$name: went on to build"
  [ "$(selections)" = "${expected:-$expected_selections}" ] || fail "$name: the alternatives changed to: $(selections)"
  [ "$failures" -eq "$failures_before" ] || echo "$output"
done

# openbox, ranked below the desktop's choice, stays available with its manual page.
openbox=$("$work/bin/update-alternatives" --query x-window-manager |
  awk '/^Alternative: / { here = ($2 == "/usr/bin/openbox") } here && NF' | tr '\n' '|')
[ "$openbox" = "Alternative: /usr/bin/openbox|Priority: 59|Slaves:| x-window-manager.1.gz /usr/share/man/man1/openbox.1.gz|" ] ||
  fail "openbox's alternative: $openbox"

[ "$failures" -eq 0 ] || exit 1
echo "no package removed and no choice changed"
