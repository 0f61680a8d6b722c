#!/usr/bin/env python3
"""Writes tests/vectors/encode_unicode.tsv: valid texts and their bytes in each Unicode encoding.

The expected bytes come from Python's own codecs, independent of the C++ encoders:
  - UTF-8, UTF-16-BE/LE and UTF-32-BE/LE directly;
  - "UTF-16" and "UTF-32" as the big-endian mark followed by the big-endian codec (Python's
    "utf-16" and "utf-32" write the machine's byte order; ours is always big-endian);
  - CESU-8 as the UTF-16 code units of the text, each written by the UTF-8 codec with
    "surrogatepass" (Python has no CESU-8 codec);
  - UTF-7 by Python's codec, adjusted by the named overrides below where our choices differ.

Rows: kind number, encoding name, input (UTF-8, hex), expected bytes (hex), and the name of the
override that produced the expected bytes instead of the plain reference (empty for none).

    tools/gen_encode_vectors.py            rewrite the file
    tools/gen_encode_vectors.py --check    exit 1 if the committed file differs
"""
import argparse
import os
import random
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_PATH = os.path.join(ROOT, "tests", "vectors", "encode_unicode.tsv")
SEED = 2152
RANDOM_TEXTS = 150


def cesu8(text):
    units = text.encode("utf-16-be")
    halves = "".join(chr(int.from_bytes(units[i:i + 2], "big")) for i in range(0, len(units), 2))
    return halves.encode("utf-8", "surrogatepass")


ENCODERS = [
    (1, "UTF-8", lambda t: t.encode("utf-8")),
    (2, "UTF-7", lambda t: t.encode("utf-7")),
    (3, "UTF-16", lambda t: b"\xfe\xff" + t.encode("utf-16-be")),
    (4, "UTF-16BE", lambda t: t.encode("utf-16-be")),
    (5, "UTF-16LE", lambda t: t.encode("utf-16-le")),
    (6, "UTF-32", lambda t: b"\x00\x00\xfe\xff" + t.encode("utf-32-be")),
    (7, "UTF-32BE", lambda t: t.encode("utf-32-be")),
    (8, "UTF-32LE", lambda t: t.encode("utf-32-le")),
    (9, "CESU-8", cesu8),
]

# ---------------------------------------------------------------------------------------------
# Where our UTF-7 differs from Python's codec. Both are RFC 2152 conforming and both decode the
# other's output to the same text.

# Python writes tab, CR and LF directly; we put every character outside U+0020..U+007E into a
# base64 run. Python puts "\" and "~" into a run; we write all of U+0020..U+007E but "+" directly.
# Texts with these characters get hand-written expected bytes (UTF7_CHARACTER_CHOICES) and are left
# out of the codec comparison.
UTF7_DIFFERENT_CHARACTERS = "\t\r\n\\~"
UTF7_CHARACTER_CHOICES = [
    # (text, our bytes, reason)
    ("\t", b"+AAk", "tab goes into a base64 run"),
    ("\r", b"+AA0", "CR goes into a base64 run"),
    ("\n", b"+AAo", "LF goes into a base64 run"),
    ("a\r\nb", b"a+AA0ACg-b", "CR LF share one run"),
    ("\\", b"\\", "backslash is written directly"),
    ("~", b"~", "tilde is written directly"),
    ("\u00e9~", b"+AOk~", "a direct tilde ends a run without '-'"),
]


def utf7_open_run_at_end(text, reference):
    """Python closes a run that the end of the input ends with "-"; we write nothing there."""
    in_run = False
    for c in text:
        if 0x20 <= ord(c) <= 0x7E and c != "+":
            in_run = False
        elif c != "+" or in_run:
            in_run = True  # a "+" outside a run is written "+-" and opens none
    if in_run:
        assert reference.endswith(b"-"), text
        return reference[:-1]
    return reference


# ---------------------------------------------------------------------------------------------
# Texts.

FIXED_TEXTS = [
    "",
    "A",
    "\u00e9", "\u00e9a", "\u00e9!", "\u00e9-", "a+b", "+", "++", "\u00e9+a", "\u00e9/a", "\u00e90",
    "\U0001F600", "\U0001F600\U0001F600", "\U00010000", "\U0010FFFF",
    "\x00", "\x7f", "\x1b[0m",
    "\ufeff", "\ufeffA", "\ufffd", "\uffff", "\ud7ff\ue000",
    "caf\u00e9", "cafe\u0301", "\u0416\u0443\u043a", "\u03b1\u03b2\u03b3", "\u65e5\u672c\u8a9e",
    "\u20ac 5", "a-b", "1+1=2", "!\"#$%&'()*,./:;<=>?@[]^_`{|}",
]

# Character pools for the random texts, chosen for the branches they reach.
POOLS = [
    (6, [chr(c) for c in range(0x20, 0x7F)]),                         # direct ASCII, "+", "-"
    (1, ["+", "-", "/"]),                                             # UTF-7 run boundaries
    (1, [chr(c) for c in list(range(0x00, 0x20)) + [0x7F]]),          # controls
    (2, [chr(c) for c in range(0xA0, 0x800)]),                        # two-byte UTF-8
    (2, [chr(c) for c in range(0x800, 0xD800, 7)]
        + [chr(c) for c in range(0xE000, 0x10000, 5)]),               # three-byte UTF-8
    (1, [chr(c) for c in range(0x10000, 0x110000, 4099)]
        + ["\U0001F600", "\U0010FFFF"]),                              # supplementary planes
]


def random_texts(rng, count):
    weights = [w for w, _ in POOLS]
    texts = []
    for _ in range(count):
        length = rng.randint(1, 12)
        pools = rng.choices(POOLS, weights=weights, k=length)
        texts.append("".join(rng.choice(pool) for _, pool in pools))
    return texts


# ---------------------------------------------------------------------------------------------

def rows():
    texts = FIXED_TEXTS + random_texts(random.Random(SEED), RANDOM_TEXTS)
    out = []
    for text in texts:
        for kind, name, encode in ENCODERS:
            override = ""
            expected = encode(text)
            if kind == 2:
                if any(c in UTF7_DIFFERENT_CHARACTERS for c in text):
                    continue
                adjusted = utf7_open_run_at_end(text, expected)
                if adjusted != expected:
                    override, expected = "utf7_open_run_at_end", adjusted
            out.append((kind, name, text.encode("utf-8"), expected, override))
    for text, ours, _reason in UTF7_CHARACTER_CHOICES:
        # Keep the hand-written bytes honest: they must be UTF-7 for the same text.
        assert ours.decode("utf-7") == text, text
        out.append((2, "UTF-7", text.encode("utf-8"), ours, "utf7_character_choices"))
    return out


def render():
    lines = [
        "# generated by tools/gen_encode_vectors.py, do not edit",
        "# Sources: Python %d.%d codecs (utf-8, utf-7, utf-16-be/le, utf-32-be/le, surrogatepass)"
        ", random texts from seed %d." % (sys.version_info[0], sys.version_info[1], SEED),
        "# kind\tname\tinput (UTF-8)\texpected\toverride",
    ]
    for kind, name, text, expected, override in rows():
        lines.append("%d\t%s\t%s\t%s\t%s" % (kind, name, text.hex(), expected.hex(), override))
    return "\n".join(lines) + "\n"


def without_sources(text):
    """The text without its Sources line, so another Python release alone does not fail --check."""
    return "\n".join(line for line in text.split("\n") if not line.startswith("# Sources: "))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--check", action="store_true", help="exit 1 if the file would change")
    args = parser.parse_args()
    text = render()
    if args.check:
        try:
            with open(OUT_PATH, encoding="utf-8") as f:
                current = f.read()
        except FileNotFoundError:
            current = None
        if current is None or without_sources(current) != without_sources(text):
            print("%s is out of date; run tools/gen_encode_vectors.py" % OUT_PATH, file=sys.stderr)
            return 1
        return 0
    os.makedirs(os.path.dirname(OUT_PATH), exist_ok=True)
    with open(OUT_PATH, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
