"""search against the mojisift program's JSON records."""
import json

import pytest

import mojifix

INPUTS = ["cafÃ©", "café", "Ð¿Ñ€Ð¸Ð²ÐµÑ‚", "plain", "", "日本語", "Привет".encode("cp1251"),
          b"\xff\xfe\x00bytes\x00"]


def program_records(mojisift_cli, text, args):
    data = text if isinstance(text, bytes) else text.encode()
    out = mojisift_cli(["--raw", "-F", "json", "-j", "1"] + args, data + b"\n")
    results = json.loads(out)["results"]
    return [(r["op"], r["enc"], r.get("target"), r.get("strategy"),
             bytes.fromhex(r["output_hex"]) if "output_hex" in r else r["output"].encode())
            for r in results]


MODES = [("both", None, []), ("decode", "utf-8,windows-1252,koi8-r,shift_jis", ["-e", "utf-8,windows-1252,koi8-r,shift_jis"]),
         ("encode", None, ["-x", "utf-7"]), ("transcode", "utf-8,windows-1252,iso-8859-5,koi8-r", ["-e", "utf-8,windows-1252,iso-8859-5,koi8-r"]),
         ("all", "utf-8,iso-8859-1,cp437", ["-e", "utf-8,iso-8859-1,cp437"])]


@pytest.mark.parametrize("mode,encodings,args", MODES, ids=[m[0] for m in MODES])
@pytest.mark.parametrize("text", INPUTS, ids=range(len(INPUTS)))
def test_equals_program(mojisift_cli, mode, encodings, args, text):
    exclude = "utf-7" if "-x" in args else None
    got = mojifix.search(text, mode, encodings, exclude=exclude)
    expected = program_records(mojisift_cli, text, ["-m", mode] + args)
    assert [(r.operation, r.encoding, r.target, r.strategy, r.output) for r in got] == expected


def test_depth_two_equals_program(mojisift_cli):
    enc = "utf-8,windows-1252,koi8-r,iso-8859-5"
    got = mojifix.search("Ð¿Ñ€Ð¸Ð²ÐµÑ‚", "transcode", enc, depth=2)
    assert [(r.operation, r.encoding, r.target, r.strategy, r.output) for r in got] == \
        program_records(mojisift_cli, "Ð¿Ñ€Ð¸Ð²ÐµÑ‚", ["-m", "transcode", "-e", enc, "--depth", "2"])


def test_strategies_keep_those_and_clean_records():
    text = b"caf\xe9 \xff\x81 na\xefve"
    every = mojifix.search(text, "decode")
    kept = mojifix.search(text, "decode", strategies=["replacement_fffd", "skip"])
    assert kept == [r for r in every if r.strategy in (None, "replacement_fffd", "skip")]
    assert any(r.strategy == "skip" for r in kept) and len(kept) < len(every)


@pytest.mark.parametrize("call,error", [
    (lambda: mojifix.search("x", "sideways"), ValueError),
    (lambda: mojifix.search("x", strategies=["no-such"]), ValueError),
    (lambda: mojifix.search("x", encodings="utf-99"), LookupError),
    (lambda: mojifix.search("x", depth=0), ValueError),
    (lambda: mojifix.search(b"x" * 0x40001), ValueError),
    (lambda: mojifix.search(7), TypeError),
])
def test_errors(call, error):
    with pytest.raises(error):
        call()
