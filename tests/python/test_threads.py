"""Several Python threads on one module: each call answers as it does alone, whatever the
others ask for (other encodings, other search modes) at the same time."""
import threading

import mojifix
from mixed_lines import raw_lines, text_lines

SELECTIONS = [
    {}, {"encodings": "utf-8,windows-1252"}, {"exclude": ["windows-1252", "iso-8859-1"]},
    {"encodings": ["utf-8", "koi8-r", "windows-1251"]},
]
LINES = text_lines(800, garbled=0.5) + raw_lines(800)


def calls():
    """(call, expected) pairs, the expected results computed on one thread first."""
    out = []
    for options in SELECTIONS:
        out.append((lambda o=options: mojifix.fix_lines(LINES, threads=2, **o),
                    [mojifix.fix_text(x, **options) for x in LINES]))
        out.append((lambda o=options: [mojifix.fix_text(x, **o) for x in LINES[:200]],
                    [mojifix.fix_text(x, **options) for x in LINES[:200]]))
    for mode in ("decode", "encode", "both"):
        out.append((lambda m=mode: [mojifix.search(x, m) for x in LINES[:40]],
                    [mojifix.search(x, mode) for x in LINES[:40]]))
    out.append((lambda: [mojifix.candidates(x, 5) for x in LINES[:100]],
                [mojifix.candidates(x, 5) for x in LINES[:100]]))
    out.append((lambda: [mojifix.detect(x) for x in raw_lines(100)],
                [mojifix.detect(x) for x in raw_lines(100)]))
    return out


def test_threads_agree_with_one_thread():
    work = calls()
    failures = []
    barrier = threading.Barrier(len(work))

    def run(call, expected):
        barrier.wait()
        for _ in range(3):
            if call() != expected:
                failures.append(call)
                return

    threads = [threading.Thread(target=run, args=pair) for pair in work]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert failures == []
