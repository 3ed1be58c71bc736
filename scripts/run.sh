#!/bin/bash
# Builds Tavrenk (installing missing packages first) and runs it. Needs an X11 session.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh
cmake --preset release >/dev/null
cmake --build --preset release
exec ./build/release/bin/tavrenk "$@"
