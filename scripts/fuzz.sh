#!/bin/sh
# Builds the packet loader's fuzzer with clang in build-fuzz and runs it for
# a minute on a copy of its seed corpus. Exits non-zero when it finds a
# crash; the crashing input is left in build-fuzz as crash-*.
# Extra arguments go to the fuzzer (a later -max_total_time wins).
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DZANTREL_FUZZ=ON -DZANTREL_SANITIZE=ON -DZANTREL_BENCH=OFF -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
ninja -C "$build" qwk_loader_fuzzer

corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
cp "$root"/fuzz/corpus/qwk_loader/* "$corpus"/
cd "$build"
./fuzz/qwk_loader_fuzzer -max_total_time=60 "$@" "$corpus"
