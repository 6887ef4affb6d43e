#!/bin/sh
# Usage: compare_keys.sh <oskavell-cli> <FEN> <moves> <folder without data> <folder with data>
# The keys of the exhaustive search (solve --all, without precalculated data) and the keys that the mate analysis
# answers from the data must be the same set.
cli=$1 fen=$2 moves=$3
search=$(cd "$4" && "$cli" solve --fen "$fen" --moves "$moves" --all --quiet --threads 2 | tail -n 1 | sed 's/^keys: //')
data=$(cd "$5" && "$cli" analyse --fen "$fen" --moves "$moves" --mode mate | tail -n 1 | sed 's/^result: mate //' |
       tr ' ' '\n' | sort | tr '\n' ' ' | sed 's/ $//')
echo "search: $search"
echo "data: $data"
[ -n "$search" ] && [ "$search" = "$data" ]
