"""Measures `mojifix --detect` on files made from the calibration slice of the training text.

The files are bench/detect_files.py's (whole non-ASCII lines of one language joined by LF, about
60 B, 500 B and 5 KB, in every pair of an encoding and a language written in it), built from the
training part's calibration slice (tools/gen_text_model.py's is_dev: lines kept out of the
model's counts) rather than from the held-out part, which is never read here; a guess is judged
as that benchmark judges it.

Prints the accuracy per encoding and size with the commonest misses, per family and size,
overall, the time taken, and the curve of the first guess's margin over the second against how
often the first is right, from which repair/repair_detect.cpp's confidence scale is read.

Usage: tune_detect.py CORPUS_DIR MOJIFIX [--only ENCODING,...]
"""
import argparse
import collections
import os
import re
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tools"))
sys.path.insert(0, os.path.join(ROOT, "bench"))
import detect_files  # noqa: E402
import gen_text_model  # noqa: E402


def ranked(out, paths):
    """Each path's guesses as (cost in hundredths, name), from the ranked listing."""
    known, result, current = set(paths), {}, None
    for line in out.split("\n"):
        m = re.match(r"^(\S+?):$", line)
        if m and m.group(1) in known:
            current = m.group(1)
            result[current] = []
            continue
        fields = line.split()
        if current and len(fields) == 2 and re.match(r"^-?\d+\.\d\d$", fields[0]):
            result[current].append((round(float(fields[0]) * 100), fields[1]))
    return result


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("corpus")
    ap.add_argument("mojifix")
    ap.add_argument("--only", default="", help="comma-separated encodings, as mojifix names them")
    args = ap.parse_args()
    only = set(args.only.split(",")) if args.only else None
    if only:
        detect_files.PAIRS[:] = [p for p in detect_files.PAIRS if p[1] in only]

    rows = []
    with open(os.path.join(args.corpus, "train.tsv"), encoding="utf-8") as f:
        for row in f:
            parts = row.rstrip("\n").split("\t", 2)
            if len(parts) == 3 and gen_text_model.is_dev(parts[2]):
                rows.append(tuple(parts))

    aliases = detect_files.encoding_aliases(args.mojifix)
    seen, right = collections.Counter(), collections.Counter()
    wrong = collections.defaultdict(collections.Counter)
    margins = []  # (margin, right)
    with tempfile.TemporaryDirectory() as tmp:
        files = detect_files.build(rows, tmp)
        paths = [f.path for f in files]
        start = time.time()
        guesses = {}
        for k in range(0, len(paths), 2000):
            out = subprocess.run([args.mojifix, "--detect"] + paths[k:k + 2000],
                                 capture_output=True, check=True).stdout
            guesses.update(ranked(out.decode("utf-8", "replace"), paths[k:k + 2000]))
        elapsed = time.time() - start
        for f in files:
            g = guesses.get(f.path, [])
            ok = bool(g) and detect_files.right(f, g[0][1], aliases)
            if len(g) >= 2:
                margins.append((g[1][0] - g[0][0], ok))
            for key in [(f.encoding, f.size_label), ("family", f.family, f.size_label),
                        ("family", f.family), ("size", f.size_label), ("all",)]:
                seen[key] += 1
                right[key] += ok
            if not ok:
                wrong[f.encoding][(f.lang, g[0][1] if g else "-")] += 1

    sizes = detect_files.SIZE_LABELS

    def pct(key):
        return f"{100.0 * right[key] / seen[key]:5.1f}%" if seen[key] else "    -"

    print(f"{len(files)} files, {elapsed:.1f} s\n")
    print(f"{'encoding':<16}" + "".join(f"{s:>8}" for s in sizes) + "   commonest misses")
    for _, encoding, _, _ in detect_files.PAIRS:
        top = ", ".join(f"{lang}->{g} {n}" for (lang, g), n in wrong[encoding].most_common(3))
        print(f"{encoding:<16}" + "".join(f"{pct((encoding, s)):>8}" for s in sizes) + "   " + top)
    print()
    for family in detect_files.FAMILIES:
        print(f"{family:<18}" + "".join(f"{pct(('family', family, s)):>8}" for s in sizes)
              + f"{pct(('family', family)):>8}")
    print("\nby size: " + "  ".join(f"{s} {pct(('size', s))}" for s in sizes)
          + f"   overall {pct(('all',))}")
    print("\nmargin over the second guess (bits) -> files, share right")
    edges = [0, 1, 2, 4, 8, 16, 32, 64, 1 << 30]
    for lo, hi in zip(edges, edges[1:]):
        sel = [ok for m, ok in margins if lo * 100 <= m < hi * 100]
        if sel:
            print(f"  {lo:>3}..{hi if hi < 1 << 30 else 'inf':<4} {len(sel):6d}  "
                  f"{100.0 * sum(sel) / len(sel):5.1f}%")


if __name__ == "__main__":
    main()
