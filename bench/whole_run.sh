#!/usr/bin/env bash
# Whole-process timing of mojisift on a short garbled input over all 106 encodings:
# `-m all` (decode, encode and transcode) and `-m transcode --depth 2` (two-step chains).
# With an earlier build OLD, `-m all` runs of both alternate and the medians give the speed-up.
# Usage: bench/whole_run.sh [build-dir] [runs] [OLD-mojisift]   (use a Release build)
set -euo pipefail
build=${1:-build}
runs=${2:-5}
old=${3:-}
bin="$build/mojisift"
input=$'caf\xc3\x83\xc2\xa9'   # the UTF-8 bytes of the garbled text "cafÃ©"

# Wall times come from bash's own clock ($EPOCHREALTIME): no `date` process runs around the
# command, whose start-up would otherwise weigh on runs this short.
time_runs() {  # time_runs RUNS ARGS...: records written, then the wall time of each run
  local n=$1; shift
  echo "mojisift $*: $("$bin" "$@" 2>/dev/null | wc -l) records"
  for i in $(seq "$n"); do
    local start end
    start=${EPOCHREALTIME//[.,]/}
    "$bin" "$@" >/dev/null 2>&1
    end=${EPOCHREALTIME//[.,]/}
    echo "  run $i: $(( (end - start) / 1000 )) ms"
  done
}

time_runs "$runs" -m all "$input"
time_runs 1 -m transcode --depth 2 "$input"

if [ -n "$old" ]; then
  new_ms=() old_ms=()
  for i in $(seq "$runs"); do
    for which in new old; do
      b=$bin; [ $which = old ] && b=$old
      start=${EPOCHREALTIME//[.,]/}
      "$b" -m all "$input" >/dev/null 2>&1
      end=${EPOCHREALTIME//[.,]/}
      if [ $which = new ]; then new_ms+=($(( (end - start) / 1000 ))); else old_ms+=($(( (end - start) / 1000 ))); fi
    done
  done
  med() { printf '%s\n' "$@" | sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
  n=$(med "${new_ms[@]}") o=$(med "${old_ms[@]}")
  echo "-m all, alternating with $old: median $n ms against $o ms," \
       "speed-up $(awk -v a="$o" -v b="$n" 'BEGIN {printf "%.2fx", a / (b > 0 ? b : 1)}')"
fi
