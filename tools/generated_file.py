"""Writes a generator's output, or with --check reports whether the committed file is current."""
import os
import sys


def write_or_check(path, text, script, argv=None):
    """Returns the generator's exit status: with --check in argv, 1 when `path` differs from
    `text` (a message names `script` to rerun), else 0; without it, writes `text` to `path`."""
    argv = sys.argv[1:] if argv is None else argv
    if "--check" in argv:
        try:
            with open(path, encoding="utf-8") as f:
                current = f.read()
        except OSError:
            current = None
        if current != text:
            print(f"{path} is out of date: rerun {script}", file=sys.stderr)
            return 1
        return 0
    os.makedirs(os.path.dirname(path) or ".", exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)
    return 0
