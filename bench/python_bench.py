#!/usr/bin/env python3
"""Speed of the Python module: fix_text called per line and fix_lines over the whole list, on
100,000 mixed lines (5% garbled by a wrong legacy reading), in lines per second per core
(the CPU time of the process, all threads, divides the lines). Garbled lines (once or twice,
by several pages; once by Windows-1252) and clean lines are also timed apart with fix_text.

Usage: bench/python_bench.py [LINES] [THREADS]   (the module importable, e.g.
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


def main():
    n = int(sys.argv[1]) if len(sys.argv) > 1 else 100_000
    threads = int(sys.argv[2]) if len(sys.argv) > 2 else 0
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
