#!/bin/sh
# Installs the Debian packages Zantrel needs to build, test and run, when
# they are missing. Uses sudo when not run as root.
set -eu

packages="cmake ninja-build g++ pkg-config libncurses-dev libcdio-dev libarchive-dev libgtest-dev googletest
  libbenchmark-dev libcurl4-openssl-dev libssl-dev python3-pyftpdlib python3-openssl clang libclang-rt-14-dev tmux procps zip unzip arj lhasa jlha-utils libarchive-tools unrar-free"

missing=""
for p in $packages; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
[ -z "$missing" ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
echo "Installing:$missing"
$sudo apt-get update
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y $missing
