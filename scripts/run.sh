#!/bin/bash
# Builds Tavrenk (installing the missing build and runtime packages first, never a test-only one) and runs it.
# Needs an X11 session.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh run
cmake --preset release >/dev/null
cmake --build --preset release
exec ./build/release/bin/tavrenk "$@"
