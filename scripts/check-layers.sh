#!/bin/sh
# Lists every #include in src/ that points into a higher layer; prints
# nothing and exits 0 when the layers hold. Order, lowest first:
#   host state ui config qwk records reader replies setup tools mailrun frame (main.cpp on top)
cd "$(dirname "$0")/../src" || exit 2
grep -rn '#include "' . | awk -F: '
  BEGIN { n = split("host state ui config qwk records reader replies setup tools mailrun frame", order, " ")
          for (i = 1; i <= n; ++i) rank[order[i]] = i; rank["main.cpp"] = n + 1 }
  { split($1, from, "/"); f = from[2]
    match($3, /"[^"\/]*\//); to = substr($3, RSTART + 1, RLENGTH - 2)
    if ((to in rank) && rank[to] > rank[f]) { print $1 ":" $2 ": " f " includes " to; bad = 1 } }
  END { exit bad }'
