#!/bin/sh
# Prepares a demo home directory for trying Zantrel: download and upload
# directories next to the program's own. Nothing in it is overwritten.
set -eu
home="${1:-demo-home}"
mkdir -p "$home/download" "$home/upload"
