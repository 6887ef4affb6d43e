#!/bin/sh
# Usage: compare_keys.sh <oskavell-cli> <FEN> <moves> <folder without data> <folder with data>
# The keys of the exhaustive search without precalculated data (solve --all) must be the keys that the mate
# analysis answers from the data, and the keys of the same search with the data at hand.
cli=$1 fen=$2 moves=$3
solve() { (cd "$1" && "$cli" solve --fen "$fen" --moves "$moves" --all --quiet --threads 2 | tail -n 1 | sed 's/^keys: //'); }
search=$(solve "$4")
withData=$(solve "$5")
analysis=$(cd "$5" && "$cli" analyse --fen "$fen" --moves "$moves" --mode mate | tail -n 1 | sed 's/^result: mate //' |
           tr ' ' '\n' | sort | tr '\n' ' ' | sed 's/ $//')
echo "search: $search"
echo "search with the data: $withData"
echo "analysis from the data: $analysis"
[ -n "$search" ] && [ "$search" = "$analysis" ] && [ "$search" = "$withData" ]
