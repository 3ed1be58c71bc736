#!/bin/bash
# Builds Tavrenk (installing the missing build and runtime packages first, never a test-only one) and runs it.
# Needs an X11 session.
set -euo pipefail
cd "$(dirname "$0")/.."
# It removes no package: where installing one would remove another, deps.sh names what would go and stops.
./scripts/deps.sh run || {
  [ $? -eq 3 ] && echo "The run command removes no package; to let apt remove them: scripts/deps.sh --allow-removals run" >&2
  exit 1
}
cmake --preset release >/dev/null
cmake --build --preset release
exec ./build/release/bin/tavrenk "$@"
