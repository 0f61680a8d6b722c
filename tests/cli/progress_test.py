#!/usr/bin/env python3
"""The progress line: on a terminal, for a regular file, redrawn over itself and erased at the end;
never when standard error is not a terminal or the input is a pipe. The records are the same
either way. Usage: progress_test.py BINARY"""
import os, pty, re, subprocess, sys, tempfile

binary = sys.argv[1]
LINES = 40000
with tempfile.TemporaryDirectory() as tmp:
    path = os.path.join(tmp, "input.txt")
    with open(path, "wb") as f:
        # Long enough to outlast several redraw intervals on a fast machine.
        for i in range(LINES):
            f.write(b"caf\xc3\x83\xc2\xa9 %d\n" % i)
    args = [binary, "-j", "2", "-f", path]

    plain = subprocess.run(args, capture_output=True)
    assert plain.returncode == 0
    assert b"\r" not in plain.stderr and b"lines" not in plain.stderr, plain.stderr

    master, slave = pty.openpty()
    out_file = open(os.path.join(tmp, "out"), "w+b")
    proc = subprocess.Popen(args, stdout=out_file, stderr=slave)
    os.close(slave)
    err = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:  # the slave side closed
            break
        if not chunk:
            break
        err += chunk
    assert proc.wait() == 0
    out_file.seek(0)
    out = out_file.read()
    os.close(master)
    assert out == plain.stdout, "the records differ with the progress line"
    text = err.decode("utf-8", "replace")
    draws = re.findall(r"\r([0-9.]+ [KMG]?i?B) of ([0-9.]+ [KMG]?i?B) \((\d+)%\), (\d+) lines, "
                       r"[0-9.]+ [KMG]?i?B/s, ([0-9:]+|\?) left\x1b\[K", text)
    assert draws, "no progress line drawn: %r" % text[-300:]
    assert text.endswith("\r\x1b[K"), "not erased at the end: %r" % text[-80:]
    lines = [int(d[3]) for d in draws]
    assert lines == sorted(lines) and lines[-1] <= LINES, lines

    # Standard input from a pipe: no progress line even on a terminal.
    master, slave = pty.openpty()
    with open(path, "rb") as f:
        data = f.read()
    proc = subprocess.Popen([binary, "-j", "2"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                            stderr=slave)
    os.close(slave)
    proc.stdin.write(data)
    proc.stdin.close()
    err = b""
    while True:
        try:
            chunk = os.read(master, 65536)
        except OSError:
            break
        if not chunk:
            break
        err += chunk
    assert proc.wait() == 0
    assert b" lines, " not in err, err
print("progress: %d redraws, erased at the end" % len(draws))
