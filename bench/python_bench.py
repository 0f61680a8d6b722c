#!/usr/bin/env python3
"""Speed of the Python module: fix_text called per line and fix_lines over the whole list, on
100,000 mixed lines (5% garbled by a wrong legacy reading), in lines per second per core
(the CPU time of the process, all threads, divides the lines). Garbled lines (once or twice,
by several pages; once by Windows-1252) and clean lines are also timed apart with fix_text.

The mixed lines are made of 18 sentences, so most repeat and the engine's memo answers them.
With --corpus DIR they are real lines of the training part of the text corpus instead
(tools/gen_text_corpus.py), each met once, 5% of them garbled through bench/garble.py's paths
(those that leave UTF-8).

Usage: bench/python_bench.py [LINES] [THREADS] [--corpus DIR]   (the module importable, e.g.
PYTHONPATH=build-py/python after cmake --build build-py --target _mojifix)
"""
import os
import pathlib
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[1] / "tests" / "python"))

import mojifix  # noqa: E402
from mixed_lines import garble, text_lines  # noqa: E402


def measure(label, fn, lines):
    fn(lines[:2000])  # warm the engine's per-thread memory
    best = None
    for _ in range(3):
        wall, cpu = time.perf_counter(), time.process_time()
        fn(lines)
        wall, cpu = time.perf_counter() - wall, time.process_time() - cpu
        if best is None or cpu < best[1]:
            best = (wall, cpu)
    wall, cpu = best
    print(f"{label:34s} {len(lines):8d} lines  {len(lines) / wall:12,.0f} lines/s wall"
          f"  {len(lines) / cpu:12,.0f} lines/s per core")


def corpus_lines(corpus, n):
    """n real lines of the training part, each once, 5% of them garbled (a clean list, a garbled
    list, and the mix with one garbled line after every nineteen clean ones)."""
    sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
    import garble
    import hashlib
    rows = []
    with open(os.path.join(corpus, "train.tsv"), encoding="utf-8") as f:
        for row in f:
            lang, _, text = row.rstrip("\n").split("\t", 2)
            rows.append((lang, text))
    key = lambda r: hashlib.sha1(("bench:" + r[1]).encode()).digest()  # noqa: E731
    rows.sort(key=key)
    seen, clean = set(), []
    for _, text in rows:
        if text not in seen and not garble.garbled_at_source(text):
            seen.add(text)
            clean.append(text)
        if len(clean) >= n:
            break
    want = n // 20
    cases = garble.cases(rows[n:], 2 * (want // len(garble.PATHS) + 1))
    garbled = []
    for c in cases:
        try:
            g = c.garbled.decode("utf-8")
        except UnicodeDecodeError:
            continue
        if "\n" not in g and g not in seen:
            seen.add(g)
            garbled.append(g)
    garbled = garbled[:want]
    mixed, k = [], 0
    for i, text in enumerate(clean[: n - len(garbled)]):
        mixed.append(text)
        if i % 19 == 18 and k < len(garbled):
            mixed.append(garbled[k])
            k += 1
    return clean, garbled, mixed


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    corpus = next((sys.argv[i + 1] for i, a in enumerate(sys.argv[:-1]) if a == "--corpus"), None)
    if corpus is not None:
        args = [a for a in args if a != corpus]
    n = int(args[0]) if args else 100_000
    threads = int(args[1]) if len(args) > 1 else 0
    if corpus is not None:
        clean, garbled, lines = corpus_lines(corpus, n)
        print(f"mojifix {mojifix.__version__}, {os.cpu_count()} processors, real lines of "
              f"{corpus}: {len(lines)} mixed ({len(garbled)} garbled), "
              f"{sum(a != b for a, b in zip(lines, mojifix.fix_lines(lines)))} changed")
        per_line = lambda xs: [mojifix.fix_text(x) for x in xs]  # noqa: E731
        measure("fix_text per line (mixed)", per_line, lines)
        measure("fix_text per line (garbled only)", per_line, garbled)
        measure("fix_text per line (clean only)", per_line, clean[: n // 5])
        measure("fix_lines, 1 thread", lambda xs: mojifix.fix_lines(xs, threads=1), lines)
        measure(f"fix_lines, threads={threads or 'all'}",
                lambda xs: mojifix.fix_lines(xs, threads=threads), lines)
        return
    lines = text_lines(n, garbled=0.05, seed=42)
    import random
    rng = random.Random(9)
    garbled = [garble(rng.choice(lines[:500]) + " é", rng) for _ in range(n // 5)]
    once = [(rng.choice(lines[:500]) + " é").encode().decode("cp1252", "replace") for _ in range(n // 5)]
    clean = [x for x in lines if x.isascii() or x == mojifix.fix_text(x)][: n // 5]
    print(f"mojifix {mojifix.__version__}, {os.cpu_count()} processors, "
          f"{sum(a != b for a, b in zip(lines, mojifix.fix_lines(lines)))} of {n} lines changed")
    per_line = lambda xs: [mojifix.fix_text(x) for x in xs]  # noqa: E731
    measure("fix_text per line (mixed)", per_line, lines)
    measure("fix_text per line (garbled only)", per_line, garbled)
    measure("fix_text per line (Windows-1252 once)", per_line, once)
    measure("fix_text per line (clean only)", per_line, clean)
    measure("fix_lines, 1 thread", lambda xs: mojifix.fix_lines(xs, threads=1), lines)
    measure(f"fix_lines, threads={threads or 'all'}", lambda xs: mojifix.fix_lines(xs, threads=threads), lines)


if __name__ == "__main__":
    main()
