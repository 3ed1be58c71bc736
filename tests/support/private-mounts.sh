#!/bin/sh
# Runs a test in a mount namespace of its own where this user may make one (root), so that a file system the test
# mounts goes away with it however it ends; elsewhere it runs the test as it is, and the test skips.
if unshare --mount --propagation private true 2>/dev/null; then
  exec unshare --mount --propagation private env TAVRENK_TEST_PRIVATE_MOUNTS=1 "$@"
fi
exec "$@"
