"""fix_text and fix_lines against the mojifix program, and their arguments and errors."""
import pytest

import mojifix
from mixed_lines import mixed_file, raw_lines, text_lines

LINE_CASES = [
    b"caf\xc3\x83\xc2\xa9 cr\xc3\x83\xc2\xa8me",  # UTF-8 read as Windows-1252
    "Ð¿Ñ€Ð¸Ð²ÐµÑ‚ Ð¼Ð¸Ñ€".encode(),  # Cyrillic the same way
    "déjà été".encode().decode("cp1252").encode().decode("cp1252").encode(),  # twice
    "Привет мир".encode("cp1251"),  # raw legacy bytes
    "plain ascii".encode(),
    "clean café".encode(),
    b"",
    b"\x00nul\x00",
    b"a\rb",  # a lone CR inside a line
    b"x" * 0x40000 + b"\xc3\x83\xc2\xa9",  # over-long: passed through
]
END_CASES = [b"", b"\n", b"\r\n", b"\r", b"\n\n", b"\r\n\r\n"]


@pytest.mark.parametrize("line", LINE_CASES, ids=range(len(LINE_CASES)))
@pytest.mark.parametrize("end", END_CASES, ids=repr)
def test_equals_program_per_line(mojifix_cli, line, end):
    data = line + end + line + end
    assert mojifix.fix_text(data) == mojifix_cli([], data)


def test_equals_program_on_a_mixed_file(mojifix_cli):
    data = mixed_file(3000)
    assert mojifix.fix_text(data) == mojifix_cli([], data)


OPTION_CASES = [
    ({"encodings": "utf-8,windows-1252"}, ["-e", "utf-8,windows-1252"]),
    ({"encodings": ["UTF-8", "koi8-r"]}, ["-e", "UTF-8", "-e", "koi8-r"]),
    ({"exclude": ["windows-1252", "iso-8859-1"]}, ["-x", "windows-1252,iso-8859-1"]),
    ({"fixes": ["entities", "quotes"]}, ["--fix-entities", "--fix-quotes"]),
    ({"fixes": "all"}, ["--fix-all"]),
    ({"fixes": ["line_breaks", "nfc"]}, ["--fix-line-breaks", "--fix-nfc"]),
]


@pytest.mark.parametrize("options,args", OPTION_CASES, ids=[a[0] for _, a in OPTION_CASES])
def test_options_equal_program_options(mojifix_cli, options, args):
    extra = "caf&eacute; “q” ﬁne ＡＢ e\u0301\r\n\x1b[1mbold\x1b[0m\r".encode()
    data = mixed_file(500) + b"\n" + extra
    assert mojifix.fix_text(data, **options) == mojifix_cli(args, data)


def test_str_in_str_out_as_bytes():
    lines = text_lines(400, garbled=0.5)
    text = "\n".join(lines) + "\n"
    out = mojifix.fix_text(text)
    assert isinstance(out, str)
    assert out.encode() == mojifix.fix_text(text.encode())


def test_lone_surrogates_stand_for_bytes():
    for data in raw_lines(300):
        text = data.decode("utf-8", errors="surrogateescape")
        out = mojifix.fix_text(text)
        assert out.encode("utf-8", errors="surrogateescape") == mojifix.fix_text(data)


def test_unchanged_text_is_returned_itself():
    text = "nothing to repair here"
    assert mojifix.fix_text(text) is text


@pytest.mark.parametrize("value", [b"", "", bytearray(b""), memoryview(b"")])
def test_empty_input(value):
    out = mojifix.fix_text(value)
    assert out == (b"" if not isinstance(value, str) else "")


@pytest.mark.parametrize("call,error", [
    (lambda: mojifix.fix_text(12), TypeError),
    (lambda: mojifix.fix_text(None), TypeError),
    (lambda: mojifix.fix_text("x", encodings="no-such-page"), LookupError),
    (lambda: mojifix.fix_text("x", exclude=["utf-8", "latin-11"]), LookupError),
    (lambda: mojifix.fix_text("x", encodings=""), LookupError),
    (lambda: mojifix.fix_text("x", encodings=[1]), TypeError),
    (lambda: mojifix.fix_text("x", fixes=["spelling"]), ValueError),
    (lambda: mojifix.fix_text("\ud800 high surrogate"), UnicodeEncodeError),
    (lambda: mojifix.fix_lines(["a", 1]), TypeError),
    (lambda: mojifix.fix_lines(["a"], threads=-1), ValueError),
    (lambda: mojifix.fix_lines(5), TypeError),
])
def test_errors(call, error):
    with pytest.raises(error):
        call()


def test_unknown_encoding_names_the_nearest():
    with pytest.raises(LookupError, match="did you mean Windows-1253"):
        mojifix.fix_text("x", encodings="windows-1253x")


@pytest.mark.parametrize("threads", [1, 2, 5])
def test_fix_lines_equals_fix_text_in_order(threads):
    items = text_lines(3000, garbled=0.3) + raw_lines(3000) + ["two\r\nlines\n", b"", ""]
    expected = [mojifix.fix_text(x) for x in items]
    out = mojifix.fix_lines(iter(items), threads=threads)
    assert out == expected
    assert [type(x) for x in out] == [type(x) for x in items]


def test_fix_lines_options_reach_every_item(mojifix_cli):
    items = raw_lines(2000)
    out = mojifix.fix_lines(items, exclude="windows-1252", fixes=["quotes"])
    joined = b"".join(x + b"\n" for x in items)
    assert b"".join(x + b"\n" for x in out) == mojifix_cli(["-x", "windows-1252", "--fix-quotes"], joined)
