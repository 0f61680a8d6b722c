"""Deterministic mixed lines for the module's tests and benchmark: ASCII, clean UTF-8 in several
scripts, UTF-8 garbled by a wrong legacy reading (once or twice), and, as bytes, raw legacy
text and the line ends and oddities a file can hold."""
import random

TEXTS = [
    "plain ascii text", "order 1234 shipped", "café crème", "naïve résumé", "Jäger straße",
    "Ångström façade", "señor niño", "Привет мир", "Съешь же ещё этих булок", "Καλημέρα κόσμε",
    "日本語のテキスト", "中文字符", "한국어 텍스트", "Zażółć gęślą jaźń", "Příliš žluťoučký kůň",
    "€ 100 – “quoted”", "Tiếng Việt", "Łódź and Kraków",
]
GARBLE_PAGES = ["cp1252", "latin-1", "cp1251", "koi8-r", "cp437", "mac-roman", "cp1250"]
LEGACY_PAGES = ["cp1252", "cp1251", "koi8-r", "shift_jis", "gbk", "euc-kr", "iso-8859-7"]


def garble(text, rng):
    """UTF-8 read as a legacy page and saved as UTF-8, once or twice."""
    for _ in range(1 if rng.random() < 0.85 else 2):
        page = rng.choice(GARBLE_PAGES)
        text = text.encode("utf-8").decode(page, errors="replace")
    return text


def text_lines(n, garbled=0.05, seed=1):
    """n str lines without line ends, a share `garbled` of them garbled."""
    rng = random.Random(seed)
    out = []
    for _ in range(n):
        text = rng.choice(TEXTS)
        if rng.random() < garbled:
            text = garble(text, rng)
        elif rng.random() < 0.4:
            text = "".join(c for c in text if ord(c) < 128) or "ascii"
        out.append(text)
    return out


def raw_lines(n, seed=2):
    """n byte lines: the str lines' kinds plus raw legacy bytes, NUL, C1 and stray bytes."""
    rng = random.Random(seed)
    out = []
    for text in text_lines(n, garbled=0.3, seed=seed):
        r = rng.random()
        if r < 0.15:
            page = rng.choice(LEGACY_PAGES)
            out.append(text.encode(page, errors="replace"))
        elif r < 0.18:
            out.append(text.encode() + b"\x00\xff\x80")
        else:
            out.append(text.encode())
    return out


def mixed_file(n, seed=3):
    """A file of n raw lines with LF, CR LF and lone CR, empty lines, and a last line that
    ends in CR."""
    rng = random.Random(seed)
    parts = []
    for line in raw_lines(n, seed=seed):
        r = rng.random()
        end = b"\n" if r < 0.7 else b"\r\n" if r < 0.85 else b"\r\n\n" if r < 0.9 else b"\rx\n"
        parts.append(line + end)
    parts.append("fin Ã©\r".encode())
    return b"".join(parts)
