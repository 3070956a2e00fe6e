#!/bin/sh
# Builds the fuzz targets with clang in build-fuzz, seeds each from
# fuzz/corpus/<target> and the real packets of ../shared/fixtures (or
# $ZANTREL_FIXTURES), and runs them side by side.
#
#   scripts/fuzz.sh [target...]     every target when none is named
#
# FUZZ_SECONDS   time per target (default 15)
# FUZZ_JOBS      targets run at once (default 8)
# FUZZ_CORPUS    directory that keeps the corpora between runs (default: a
#                temporary copy of the seeds, removed afterwards)
# FUZZ_ARGS      extra fuzzer arguments
# FUZZ_OUT       where findings/<target>/ and logs/<target>.log go
#                (default build-fuzz)
# FUZZ_BIN       run the fuzzers of this directory, built earlier, instead
#                of building (a copy keeps long runs safe from rebuilds)
#
# Prints runs and coverage per target. Exits non-zero when a target finds a
# crash; the crashing input is left in findings/<target>/.
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
build="$root/build-fuzz"
seconds=${FUZZ_SECONDS:-15}
jobs=${FUZZ_JOBS:-8}
fixtures=${ZANTREL_FIXTURES:-$root/../shared/fixtures/qwk-real}
# The targets as fuzz/CMakeLists.txt lists them.
all=$(sed -n '/^set(ZANTREL_FUZZERS/,/)/p' "$root/fuzz/CMakeLists.txt" | sed 's/set(ZANTREL_FUZZERS//; s/)//' |
  tr -s ' \n' ' ')
targets=${*:-$all}

bin=${FUZZ_BIN:-$build/fuzz}
out=${FUZZ_OUT:-$build}
if [ -z "${FUZZ_BIN:-}" ]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DZANTREL_FUZZ=ON -DZANTREL_SANITIZE=ON -DZANTREL_BENCH=OFF -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link >/dev/null
  # shellcheck disable=SC2086
  ninja -C "$build" $targets
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# A files input: the prefix bytes (printf format), then "name\n" + bytes per file.
sep='\377\376\375\374'
files_input() {
  input=$1 prefix=$2
  shift 2
  {
    printf "$prefix"
    for f in "$@"; do
      printf '%s\n' "$(basename "$f")"
      cat "$f"
      printf "$sep"
    done
  } >"$input"
}

# The real packets, unpacked: one directory each.
packets=""
if [ -d "$fixtures" ]; then
  for dir in "$fixtures"/*/; do
    name=$(basename "$dir")
    mkdir -p "$work/packets/$name"
    for f in "$dir"*; do
      case $(printf '%s' "$f" | tr 'a-z' 'A-Z') in
        *.QWK) unzip -qq -o -j "$f" -d "$work/packets/$name" ;;
        *.MD) ;;
        *) cp "$f" "$work/packets/$name/" ;;
      esac
    done
    packets="$packets $work/packets/$name"
  done
else
  echo "fuzz.sh: no real packets in $fixtures; seeding from fuzz/corpus only" >&2
fi

seed() {
  target=$1 dir="$work/seeds/$1"
  mkdir -p "$dir"
  if [ -d "$root/fuzz/corpus/$target" ]; then cp "$root/fuzz/corpus/$target"/* "$dir"/ 2>/dev/null || true; fi
  for p in $packets; do
    n=$(basename "$p")
    case $target in
      qwk_loader_fuzzer)
        files_input "$dir/$n" '\000' "$p"/*
        files_input "$dir/$n-eu" '\001' "$p"/* ;;
      message_render_fuzzer)
        for modes in '\000\000' '\006\005' '\370\032' '\011\002'; do
          files_input "$dir/$n-$(printf "$modes" | od -An -tx1 | tr -d ' ')" "$modes" "$p"/*
        done ;;
      thread_sort_fuzzer)
        for o in '\001' '\002' '\006' '\010'; do files_input "$dir/$n-$(printf "$o" | od -An -tx1 | tr -d ' ')" "$o" "$p"/*; done ;;
      reply_import_fuzzer)
        m=$(ls "$p" | grep -i '^messages.dat$' | head -n 1)
        cp "$p/$m" "$work/REPLY.MSG"
        files_input "$dir/$n-msg" '' "$work/REPLY.MSG"
        dd if="$p/$m" of="$work/0.hdr" bs=128 skip=1 count=1 2>/dev/null
        printf '\000\000' >>"$work/0.hdr"
        printf 'Hello\r\nthere\r\n' >"$work/0.txt"
        files_input "$dir/$n-store" '' "$work/0.hdr" "$work/0.txt" "$work/REPLY.MSG" ;;
      archive_type_fuzzer)
        for f in "$fixtures/$n"/*; do files_input "$dir/$n-$(basename "$f")" '' "$f"; done ;;
      builtin_unpack_fuzzer)
        # The packet as its BBS zipped it, or zipped here from its files.
        for f in "$fixtures/$n"/*; do
          case $(head -c 2 "$f") in PK) cp "$f" "$dir/$n-$(basename "$f")" ;; esac
        done
        (cd "$p" && zip -qj "$dir/$n.zip" ./*) ;;
      records_fuzzer)
        files_input "$dir/$n-inf" '\001' "$p"/*
        files_input "$dir/$n-cnf" '\003' "$p"/* ;;
      text_search_fuzzer)
        files_input "$dir/$n-word" '\002the\n' "$p"/*
        files_input "$dir/$n-and" '\001Re AND /NC the\n' "$p"/*
        files_input "$dir/$n-or" '\004modem OR sysop /W\n' "$p"/* ;;
    esac
  done
  case $target in
    archive_type_fuzzer)
      printf '\046\000-lh0-' >"$work/A.LZH"; files_input "$dir/lh0" '' "$work/A.LZH"
      printf '\046\000-lh5-' >"$work/A.LZH"; files_input "$dir/lh5" '' "$work/A.LZH"
      printf '\140\352' >"$work/A.ARJ"; printf 'Rar!\032\007' >"$work/A.RAR"; printf 'PK\003\004' >"$work/A.ZIP"
      files_input "$dir/others" '' "$work/A.ARJ" "$work/A.RAR" "$work/A.ZIP" ;;
    records_fuzzer)
      printf '\013VISION3.QWK  \001\000\001\000\010Some BBS' >"$work/packinfo.dat"
      printf 'PK\003\004' >"$work/VISION3.QWK"
      files_input "$dir/list" '\000' "$work/packinfo.dat" "$work/VISION3.QWK"
      printf '\001\001\005\004' >"$work/VISION3.QWK"
      files_input "$dir/bookmarks" '\002' "$work/VISION3.QWK" ;;
    builtin_unpack_fuzzer)
      # What a stranger may pack: a link, a path, another format.
      mkdir -p "$work/arc/sub"
      printf 'Messages' >"$work/arc/MESSAGES.DAT"; printf 'Control' >"$work/arc/sub/CONTROL.DAT"
      ln -sf /etc/passwd "$work/arc/LINK.DAT"
      (cd "$work/arc" && zip -qy "$dir/link.zip" MESSAGES.DAT LINK.DAT && zip -qr "$dir/path.zip" MESSAGES.DAT sub) || true
      if command -v jlha >/dev/null 2>&1; then (cd "$work/arc" && jlha aq "$dir/packet.lzh" MESSAGES.DAT) || true; fi ;;
    key_decoder_fuzzer)
      printf "\033[A\033[1;5C$sep\033OP\033[15~x\303\244$sep\033" >"$dir/keys" ;;
    help_file_fuzzer)
      # Topics 0, 1, 30 and 62 of the program's own help file, scrolled.
      for topic in '\000\000' '\001\000' '\036\000' '\076\000'; do
        { printf "$topic\321\320\317\311\040$sep"; cat "$root/data/zt.hlp"; } >"$dir/zt-$(printf "$topic" | od -An -tx1 | tr -d ' ')"
      done ;;
    user_text_fuzzer)
      for p in $packets; do
        m=$(ls "$p" | grep -i '^messages.dat$' | head -n 1)
        # The text of the messages as lines, CP437 and UTF-8 beside each other.
        tail -c +257 "$p/$m" | head -c 4096 | tr '\343' '\n' >"$dir/$(basename "$p")-cp437"
        { head -n 20 "$root/README.md"; tail -c +257 "$p/$m" | head -c 1024 | tr '\343' '\n'; } >"$dir/$(basename "$p")-mixed"
      done ;;
  esac
}

# Arguments a target needs beyond the common ones.
target_args() {
  case $1 in
    # A reply packet's .msg holds up to 100 replies of some KB each.
    reply_import_fuzzer) echo "-max_len=1048576" ;;
  esac
}

mkdir -p "$out/findings" "$out/logs"
pids=""
running=0
for target in $targets; do
  seed "$target"
  corpus="$work/seeds/$target"
  if [ -n "${FUZZ_CORPUS:-}" ]; then
    mkdir -p "$FUZZ_CORPUS/$target"
    cp -n "$corpus"/* "$FUZZ_CORPUS/$target"/ 2>/dev/null || true
    corpus="$FUZZ_CORPUS/$target"
  fi
  # Only this run's findings count.
  rm -rf "$out/findings/$target"
  mkdir -p "$out/findings/$target"
  # shellcheck disable=SC2086
  (
    cd "$out/findings/$target"
    rc=0
    "$bin/$target" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=3072 -print_final_stats=1 -artifact_prefix="$out/findings/$target/" \
      $(target_args "$target") ${FUZZ_ARGS:-} "$corpus" >"$out/logs/$target.log" 2>&1 || rc=$?
    echo "$rc" >"$work/$target.rc"
  ) &
  pids="$pids $!"
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then
    wait
    running=0
  fi
done
wait

status=0
printf '%-24s %12s %8s %8s  %s\n' target runs edges features result
for target in $targets; do
  log="$out/logs/$target.log"
  rc=$(cat "$work/$target.rc")
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  last=$(grep -E '^#[0-9]+' "$log" | grep 'cov:' | tail -n 1)
  # With -fork the workers' totals stand at the front of the last line.
  [ -n "$runs" ] || runs=$(printf '%s' "$last" | sed -n 's/^#\([0-9]*\).*/\1/p')
  cov=$(printf '%s' "$last" | sed -n 's/.*cov: \([0-9]*\).*/\1/p')
  ft=$(printf '%s' "$last" | sed -n 's/.*ft: \([0-9]*\).*/\1/p')
  found=$(find "$out/findings/$target" -type f | wc -l)
  if [ "$rc" = 0 ] && [ "$found" = 0 ]; then result=ok; else result="FOUND (see $out/findings/$target)"; status=1; fi
  printf '%-24s %12s %8s %8s  %s\n' "$target" "${runs:-?}" "${cov:-?}" "${ft:-?}" "$result"
  if [ "$result" != ok ]; then grep -E 'ERROR|SUMMARY|Test unit written' "$log" | head -n 5; fi
done
exit $status
