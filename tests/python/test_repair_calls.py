"""explain, candidates, detect, decode and encodings against the programs and Python's codecs."""
import json

import pytest

import mojifix
from mixed_lines import mixed_file, raw_lines

LINES = raw_lines(60, seed=7) + ["Ã©tÃ© Ã  Paris".encode(), "Ð¿Ñ€Ð¸Ð²ÐµÑ‚".encode()]


def program_candidates(record):
    out = []
    for c in record["candidates"]:
        text = bytes.fromhex(c["output_hex"]) if "output_hex" in c else c["output"].encode()
        out.append((text, [(s["op"], s["enc"]) for s in c["steps"]], float(c["cost"])))
    return out


@pytest.mark.parametrize("top", [1, 4, 10])
def test_candidates_equal_program_listing(mojifix_cli, top):
    data = b"".join(line + b"\n" for line in LINES)
    records = [json.loads(r) for r in mojifix_cli(["-F", "json", "-n", str(top)], data).splitlines()]
    assert len(records) == len(LINES)
    for line, record in zip(LINES, records):
        got = [(r.output, r.steps, r.cost) for r in mojifix.candidates(line, top)]
        assert got == program_candidates(record)


def test_explain_is_the_chosen_reading(mojifix_cli):
    data = b"".join(line + b"\n" for line in LINES)
    lines = mojifix_cli(["--explain"], data).splitlines()
    for line, written in zip(LINES, lines):
        r = mojifix.explain(line)
        assert r.output + b"\t" + r.explanation.encode() == written
        assert r.output + b"\n" == mojifix.fix_text(line + b"\n")


def test_explain_of_str_gives_str():
    r = mojifix.explain("cafÃ©")
    assert isinstance(r.output, str) and r.steps and r.cost >= 0
    assert r.output == mojifix.fix_text("cafÃ©")


@pytest.mark.parametrize("call,error", [
    (lambda: mojifix.explain("two\nlines"), ValueError),
    (lambda: mojifix.candidates("x", top=0), ValueError),
    (lambda: mojifix.candidates("x", top=1001), ValueError),
    (lambda: mojifix.explain(b"x" * 0x40001), ValueError),
    (lambda: mojifix.explain(3.5), TypeError),
    (lambda: mojifix.detect("text is not bytes"), TypeError),
    (lambda: mojifix.decode("text"), TypeError),
    (lambda: mojifix.decode(b"x", "no-such-page"), LookupError),
    (lambda: mojifix.decode(b"\x00\x01\x02\x00\xff\xfe\x00\x00\x00\x9f"), ValueError),
])
def test_errors(call, error):
    with pytest.raises(error):
        call()


SAMPLES = {
    "cp1251.txt": ("Съешь же ещё этих мягких французских булок, да выпей чаю. " * 20).encode("cp1251"),
    "koi8.txt": ("Широкая электрификация южных губерний даст мощный толчок. " * 20).encode("koi8-r"),
    "latin1.txt": ("Voix ambiguë d'un cœur qui préfère les jattes de kiwis. " * 20).encode("cp1252"),
    "sjis.txt": ("いろはにほへと ちりぬるを わかよたれそ つねならむ。" * 20).encode("shift_jis"),
    "utf16.txt": "Grüße aus Köln\r\n".encode("utf-16"),
    "utf8.txt": "déjà vu\n".encode(),
    "ascii.txt": b"plain\n",
    "mixed.txt": mixed_file(400),
    "utf8_cp1251.txt": "строка в UTF-8\n".encode() + "строка в Windows-1251\n".encode("cp1251") * 3,
    "empty.txt": b"",
    "binary.bin": b"\x00\x01\x02\x03\xff" * 50,
}


@pytest.mark.parametrize("name", sorted(SAMPLES))
def test_detect_equals_program(mojifix_cli, tmp_path, name):
    path = tmp_path / name
    path.write_bytes(SAMPLES[name])
    record = json.loads(mojifix_cli(["--detect", "-F", "json", str(path)]))
    guesses = mojifix.detect(SAMPLES[name])
    if record["encoding"] is None:
        assert guesses == []
        return
    decision = guesses[0]
    assert decision.encoding == record["encoding"]
    assert f"{decision.confidence:.2f}" == f"{record['confidence']:.2f}"
    assert decision.legacy == record.get("legacy")
    assert [(g.encoding, f"{g.cost:.2f}") for g in guesses[1:]] == \
        [(c["encoding"], c["cost"] if isinstance(c["cost"], str) else f"{c['cost']:.2f}")
         for c in record["candidates"]]


@pytest.mark.parametrize("name", sorted(set(SAMPLES) - {"binary.bin", "mixed.txt"}))
def test_decode_auto_equals_program(mojifix_cli, tmp_path, name):
    path = tmp_path / name
    path.write_bytes(SAMPLES[name])
    written = mojifix_cli(["--from", "auto", "-e", "utf-8,utf-16,windows-1251,koi8-r,windows-1252,"
                           "shift_jis,utf-16le,utf-16be", str(path)])
    text = mojifix.decode(SAMPLES[name], encodings="utf-8,utf-16,windows-1251,koi8-r,"
                          "windows-1252,shift_jis,utf-16le,utf-16be")
    assert mojifix.fix_text(text, encodings="utf-8,utf-16,windows-1251,koi8-r,windows-1252,"
                            "shift_jis,utf-16le,utf-16be").encode("utf-8", "surrogateescape") == written


@pytest.mark.parametrize("page,name", [("cp1251", "Windows-1251"), ("koi8_r", "KOI8-R"),
                                       ("cp1252", "Windows-1252"), ("shift_jis", "Shift_JIS"),
                                       ("gbk", "GBK"), ("utf-16-le", "UTF-16LE")])
def test_decode_named_equals_python_codecs(page, name):
    text = "Съешь ещё" if page in ("cp1251", "koi8_r") else "日本語テキスト" if page in ("shift_jis", "gbk") else "naïve café"
    data = (text + "\n").encode(page)
    assert mojifix.decode(data, name) == data.decode(page)


def test_encodings_equal_program_listing(mojifix_cli):
    listing = mojifix_cli(["-l"]).decode().splitlines()
    rows = [line for line in listing[2:] if line and not line.endswith(" encodings")]
    got = mojifix.encodings()
    assert [e.name for e in got] == [r.split()[0] for r in rows]
    for e, row in zip(got, rows):
        aliases = row[31:].strip()
        assert e.aliases == ([a.strip() for a in aliases.split(",")] if aliases else [])
    assert {e.kind for e in got} == {"single-byte", "unicode", "multi-byte"}
    assert next(e for e in got if e.name == "UTF-8").kind == "unicode"
