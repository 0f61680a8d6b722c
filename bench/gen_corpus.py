#!/usr/bin/env python3
"""Writes the benchmark corpus: LINES short mixed lines (default 4000), deterministic: plain ASCII,
clean UTF-8 in several scripts, mojibake (UTF-8 read as a legacy page and written back as UTF-8,
once or twice), and raw legacy bytes (text encoded in a legacy page). Usage: gen_corpus.py OUT [LINES]"""
import random
import sys

TEXTS = [
    "cafe au lait", "plain ascii text", "hello world", "the quick brown fox", "order 1234",
    "café crème", "naïve résumé", "Jäger straße", "Ångström façade", "señor niño",
    "Привет мир", "Съешь же ещё", "Καλημέρα κόσμε", "Ελληνικά", "日本語のテキスト",
    "東京都", "中文字符", "한국어 텍스트", "שלום עולם", "مرحبا بالعالم", "Tiếng Việt",
    "Zażółć gęślą jaźń", "Příliš žluťoučký kůň", "€ 100 – “quoted”",
]
MOJIBAKE_PAGES = ["cp1252", "latin-1", "cp437", "koi8-r", "cp1251", "mac-roman"]
LEGACY_PAGES = ["cp1252", "latin-1", "koi8-r", "cp1251", "shift_jis", "gbk", "euc-kr", "cp437",
                "iso-8859-7", "big5"]


def line(rng):
    kind = rng.random()
    text = rng.choice(TEXTS)
    if kind < 0.25:
        return "".join(c for c in text if ord(c) < 128).encode() or b"ascii"
    if kind < 0.5:
        return text.encode("utf-8")
    if kind < 0.75:
        data = text.encode("utf-8")
        for _ in range(1 if rng.random() < 0.8 else 2):
            page = rng.choice(MOJIBAKE_PAGES)
            data = data.decode(page, "replace").encode("utf-8")
        return data
    for page in rng.sample(LEGACY_PAGES, len(LEGACY_PAGES)):
        try:
            return text.encode(page)
        except UnicodeEncodeError:
            continue
    return text.encode("utf-8")


def main():
    out = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 4000
    rng = random.Random(4000)
    with open(out, "wb") as f:
        for _ in range(count):
            f.write(line(rng) + b"\n")


main()
