#!/bin/bash
# Writes pictures of the preferences window into OUTDIR: one per tab, the panel beside the Appearance tab, the
# theme and hot-key pop-ups open, the Add Preset and Rename alerts, and General with the mouse triggers available. Runs on a private Xvfb with
# openbox, in a throw-away HOME. PREFS_SHOTS_TOOL names the tool (default: the debug build's).
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: $0 OUTDIR" >&2; exit 2; }
root="$(cd "$(dirname "$0")/.." && pwd)"
tool="${PREFS_SHOTS_TOOL:-$root/build/debug/bin/prefs-shots}"
[ -x "$tool" ] || { echo "no prefs-shots tool at $tool (build the debug preset first)" >&2; exit 1; }
mkdir -p "$1"
out="$(cd "$1" && pwd)"

scratch="$(mktemp -d "${TMPDIR:-/tmp}/tavrenk-shots-XXXXXX")"
xvfb_pid=""
wm_pid=""
cleanup() {
  [ -n "$wm_pid" ] && kill "$wm_pid" 2>/dev/null && wait "$wm_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

mkdir -p "$scratch/home" "$scratch/config" "$scratch/data" "$scratch/cache" "$scratch/runtime"
chmod 700 "$scratch/runtime"
export HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data"
export XDG_CACHE_HOME="$scratch/cache" XDG_RUNTIME_DIR="$scratch/runtime"
unset XDG_CONFIG_DIRS WAYLAND_DISPLAY
# The real panel looks up the seeded websites' icons: a host map refuses every host at once, so nothing is looked
# up in DNS and nothing leaves the machine.
export TAVRENK_HTTP_CONNECT_TO="no-network.invalid:443=127.0.0.1:1"

# Xvfb picks a free display and writes its number to the pipe.
exec {display_fd}<> <(:)
Xvfb -displayfd "$display_fd" -screen 0 1280x800x24 -nolisten tcp -noreset >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 -u "$display_fd" number || { echo "Xvfb did not start" >&2; exit 1; }
exec {display_fd}<&-
export DISPLAY=":$number"

openbox --sm-disable >/dev/null 2>&1 &
wm_pid=$!
# openbox owns the WM_S0 selection once it manages the screen.
for _ in $(seq 1 100); do
  if xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; then break; fi
  sleep 0.05
done

QT_QPA_PLATFORM=xcb "$tool" "$out"
echo "pictures written to $out"
