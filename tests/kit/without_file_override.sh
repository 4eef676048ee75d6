#!/bin/sh
# Runs a test program so that file modes hold it back. As root, the program and its children run
# without the capabilities that pass file modes (CI runs as root), so the tests of unreadable files
# and folders run there too; any other user is held back already.
if [ "$(id -u)" = 0 ]; then
  exec setpriv --bounding-set=-dac_override,-dac_read_search -- "$@"
fi
exec "$@"
