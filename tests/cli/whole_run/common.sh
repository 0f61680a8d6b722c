# Shared by make_expected.sh and whole_run_test.sh: how a case is run and summarised.
SUB=ASCII,UTF-8,ISO-8859-1,Windows-1252,Windows-1251,KOI8-R,CP437,CP037,UTF-16,UTF-16LE,UTF-7,UTF-32,Shift_JIS,GBK,ISO-2022-JP

run_case() {  # run_case BIN ARGS...: the case's output on mixed.txt
  local bin=$1; shift
  local args=()
  for a in "$@"; do [ "$a" = SUB ] && args+=("$SUB") || args+=("$a"); done
  "$bin" -j 1 -f mixed.txt "${args[@]}" 2>/dev/null
}

digest() {  # digest: "SHA256 LINES" of standard input
  local tmp; tmp=$(mktemp); cat > "$tmp"
  echo "$(sha256sum < "$tmp" | cut -d' ' -f1) $(wc -l < "$tmp")"
  rm -f "$tmp"
}

# Three short inputs through `-m all` over every encoding, as JSON Lines.
run_all_inputs() {
  "$1" -j 1 -m all -F json $'caf\xc3\x83\xc2\xa9' 'na'$'\xc3\xaf''ve' $'\xcf\xf0\xe8\xe2\xe5\xf2' 2>/dev/null
}

# The records of JSON Lines one per line, labels and result hex, keeping only the first record
# of each result within each input (with --repeats-fail, a repeat is an error instead).
drop_repeats() {
  python3 -c '
import json, sys
fail = len(sys.argv) > 1
for n, line in enumerate(sys.stdin):
    doc = json.loads(line)
    print("input", doc["input_hex"])
    seen = set()
    for r in doc["results"]:
        key = r.get("output_hex") or r["output"].encode("utf-8", "surrogateescape").hex()
        if key in seen:
            if fail: sys.exit("line %d: %s written twice" % (n + 1, key))
            continue
        seen.add(key)
        print(r["op"], r["enc"], r.get("target", "-"), r.get("strategy", "-"), key)
' "$@"
}

# With deduplication on, an earlier build wrote a result of one input twice only when its table
# was full; the cases here must stay below that, so their outputs are exact.
check_no_repeats() {
  local bin=$1; shift
  case " $* " in *" --no-unique "*|*" -s "*) return 0 ;; esac
  local args=()
  for a in "$@"; do [ "$a" = SUB ] && args+=("$SUB") || args+=("$a"); done
  local plain=() ; local skip=0
  for a in "${args[@]}"; do
    if [ $skip = 1 ]; then skip=0; continue; fi
    case $a in -F) skip=1 ;; -v) ;; *) plain+=("$a") ;; esac
  done
  local repeats
  repeats=$("$bin" -j 1 -f mixed.txt "${plain[@]}" -F json 2>/dev/null | python3 -c '
import json, sys
n = 0
for line in sys.stdin:
    outs = [r.get("output_hex", r["output"]) for r in json.loads(line)["results"]]
    n += len(outs) - len(set(outs))
print(n)')
  if [ "$repeats" != 0 ]; then echo "case $* has $repeats repeats" >&2; return 1; fi
}
