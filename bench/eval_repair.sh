#!/usr/bin/env bash
# Builds mojifix (Release, without the tests) in a build folder of its own, extracts the text
# corpus when it is not there yet, and runs bench/eval_repair.py on one part of it.
# Usage: bench/eval_repair.sh [train|heldout] [corpus-dir] [build-dir] [eval_repair.py options...]
set -euo pipefail
part=${1:-train}
corpus=${2:-/work/corpus}
build=${3:-build-bench}
shift $(( $# < 3 ? $# : 3 ))
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
[ -f "$build/CMakeCache.txt" ] ||
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DMOJISIFT_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target mojifix >/dev/null
[ -f "$corpus/$part.tsv" ] || tools/gen_text_corpus.py --out "$corpus"
exec bench/eval_repair.py --corpus "$corpus" --mojifix "$build/mojifix" --part "$part" "$@"
