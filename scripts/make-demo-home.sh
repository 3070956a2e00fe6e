#!/bin/sh
# Prepares the demo home for `make run`. Usage: make-demo-home.sh HOME BUILD_DIR
set -eu
"${2:-build}/demo/demo_home" "${1:-demo-home}"
