#!/usr/bin/env bash
# Whole-run speed of the search, all ratios from one interleaved run (A B A B ..., medians):
#   - default mode on a corpus of 4,000 short mixed lines (bench/mixed_corpus.py): lines/s at
#     -j 1 and -j 2, against the glibc iconv brute force (iconv_peer, built beside the tool from
#     PEER_SRC, default ../shared/bench/iconv_peer.cpp next to the project) at the same -j;
#   - `-m all` on one short input ('cafÃ©'), against an earlier build OLD when given.
# Usage: bench/search_speed.sh [build-dir] [runs] [OLD-mojisift]   (use a Release build)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
runs=${2:-7}
old=${3:-}
bin="$build/mojisift"
peer_src=${PEER_SRC:-$root/../shared/bench/iconv_peer.cpp}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

corpus="$work/mixed4000.txt"
python3 "$root/bench/mixed_corpus.py" 4000 > "$corpus"
lines=$(wc -l < "$corpus")
peer=""
if [ -f "$peer_src" ]; then
  peer="$build/iconv_peer"
  [ "$peer" -nt "$peer_src" ] || g++ -std=c++20 -O2 -pthread -o "$peer" "$peer_src"
else
  echo "no iconv peer at $peer_src: peer columns skipped" >&2
fi

ms() {  # ms CMD...: "WALL CPU" milliseconds of one run (CPU = user + system), output discarded
  local f
  f=$(mktemp)
  /usr/bin/time -o "$f" -f '%e %U %S' "$@" >/dev/null 2>&1 || true
  awk '{printf "%d %d\n", $1 * 1000, ($2 + $3) * 1000}' "$f"
  rm -f "$f"
}
ms_pair() { ms "$@" | tr ' ' ','; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
# The wall and CPU figures of one name: medians of each column.
wall() { tr ' ' '\n' <<<"${t[$1]}" | grep . | awk -F, '{print $1}' | median; }
cpu() { tr ' ' '\n' <<<"${t[$1]}" | grep . | awk -F, '{print $2}' | median; }

declare -A t
names=(tool_j1 tool_j2)
[ -n "$peer" ] && names+=(peer_j1 peer_j2)
input=$'caf\xc3\x83\xc2\xa9'
names+=(all_new)
[ -n "$old" ] && names+=(all_old)
for i in $(seq "$runs"); do
  t[tool_j1]+="$(ms_pair "$bin" -j 1 -f "$corpus") "
  [ -n "$peer" ] && t[peer_j1]+="$(ms_pair "$peer" -j 1 -f "$corpus") "
  t[tool_j2]+="$(ms_pair "$bin" -j 2 -f "$corpus") "
  [ -n "$peer" ] && t[peer_j2]+="$(ms_pair "$peer" -j 2 -f "$corpus") "
  t[all_new]+="$(ms_pair "$bin" -m all "$input") "
  [ -n "$old" ] && t[all_old]+="$(ms_pair "$old" -m all "$input") "
done
declare -A med mcpu
for n in "${names[@]}"; do med[$n]=$(wall "$n"); mcpu[$n]=$(cpu "$n"); done
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2fx", a / (b > 0 ? b : 1)}'; }

echo "corpus: $lines lines of mixed short text (bench/mixed_corpus.py 4000), default mode, $runs runs, medians"
echo "(wall time, and CPU time = user + system, which a shared machine disturbs less)"
for j in 1 2; do
  tm=${med[tool_j$j]} tc=${mcpu[tool_j$j]}
  printf '  mojisift   -j %s: %6s ms wall %8s lines/s  %6s ms CPU\n' "$j" "$tm" $(( lines * 1000 / (tm > 0 ? tm : 1) )) "$tc"
  if [ -n "$peer" ]; then
    pm=${med[peer_j$j]} pc=${mcpu[peer_j$j]}
    printf '  iconv_peer -j %s: %6s ms wall %8s lines/s  %6s ms CPU   mojisift/peer: %s wall, %s CPU\n' \
      "$j" "$pm" $(( lines * 1000 / (pm > 0 ? pm : 1) )) "$pc" "$(ratio "$pm" "$tm")" "$(ratio "$pc" "$tc")"
  fi
done
echo "  mojisift -j 2 against -j 1: $(ratio "${med[tool_j1]}" "${med[tool_j2]}") wall"
echo "-m all 'cafÃ©' (one short input, every encoding):"
echo "  mojisift: ${med[all_new]} ms wall, ${mcpu[all_new]} ms CPU, $("$bin" -m all "$input" 2>/dev/null | wc -l) records"
if [ -n "$old" ]; then
  echo "  earlier build: ${med[all_old]} ms wall, ${mcpu[all_old]} ms CPU, $("$old" -m all "$input" 2>/dev/null | wc -l) records;" \
       "speed-up $(ratio "${med[all_old]}" "${med[all_new]}") wall, $(ratio "${mcpu[all_old]}" "${mcpu[all_new]}") CPU"
fi
