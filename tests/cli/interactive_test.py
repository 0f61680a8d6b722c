#!/usr/bin/env python3
"""Interactive input is answered line by line: a line written to a pipe that then pauses, or typed
on a terminal, gets its records before the next line comes. Usage: interactive_test.py BINARY"""
import os, pty, select, subprocess, sys, time

binary = sys.argv[1]
args = [binary, "-m", "decode", "-e", "iso-8859-1", "-F", "json"]


def read_line(fd, timeout=20.0):
    """Reads from fd until a newline arrives; fails after timeout seconds."""
    data = b""
    end = time.monotonic() + timeout
    while not data.endswith(b"\n"):
        left = end - time.monotonic()
        if left <= 0 or not select.select([fd], [], [], left)[0]:
            sys.exit("no answer within %.0f s (got %r)" % (timeout, data))
        chunk = os.read(fd, 4096)
        if not chunk:
            sys.exit("output ended early (got %r)" % data)
        data += chunk
    return data


# A pipe that pauses after each line.
proc = subprocess.Popen(args, stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
for word in [b"caf\xe9", b"", b"na\xefve"]:
    proc.stdin.write(word + b"\n")
    proc.stdin.flush()
    got = read_line(proc.stdout.fileno())
    want = b'"input_hex":"' + word.hex().encode() + b'"'
    assert want in got, (word, got)
proc.stdin.close()
assert proc.stdout.read() == b"" and proc.wait() == 0

# A terminal: standard input is the pty's slave end, the lines typed on its master.
master, slave = pty.openpty()
proc = subprocess.Popen(args, stdin=slave, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
os.close(slave)
for word in [b"one", b"two"]:
    os.write(master, word + b"\n")
    got = read_line(proc.stdout.fileno())
    assert b'"input":"' + word + b'"' in got, (word, got)
os.write(master, b"\x04")  # end of input
assert proc.wait(timeout=20) == 0
os.close(master)
print("interactive: every line answered before the next one was written")
