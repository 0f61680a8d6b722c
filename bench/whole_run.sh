#!/usr/bin/env bash
# Whole-process timing of mojisift on a short garbled input over all 106 encodings:
# `-m all` (decode, encode and transcode) and `-m transcode --depth 2` (two-step chains).
# Usage: bench/whole_run.sh [build-dir] [runs]   (use a Release build)
set -euo pipefail
build=${1:-build}
runs=${2:-5}
bin="$build/mojisift"
input=$'caf\xc3\x83\xc2\xa9'   # the UTF-8 bytes of the garbled text "cafÃ©"

time_runs() {  # time_runs RUNS ARGS...: records written, then the wall time of each run
  local n=$1; shift
  echo "mojisift $*: $("$bin" "$@" 2>/dev/null | wc -l) records"
  for i in $(seq "$n"); do
    local start end
    start=$(date +%s%N)
    "$bin" "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    echo "  run $i: $(( (end - start) / 1000000 )) ms"
  done
}

time_runs "$runs" -m all "$input"
time_runs 1 -m transcode --depth 2 "$input"
