#!/usr/bin/env python3
"""Writes a deterministic file of short mixed lines for benchmarks and whole-program tests.

Usage: bench/mixed_corpus.py LINES [SEED] > FILE

Each line is one of: plain ASCII; clean UTF-8 in one of several scripts; UTF-8 text garbled by a
wrong legacy reading (mojibake, once or twice); the raw bytes of a legacy encoding; a $HEX[...]
line. Lines are LF-terminated and at most about 60 bytes long.
"""
import random
import sys

WORDS = {
    "ascii": ["hello", "world", "file", "name", "data", "report", "final", "copy", "test",
              "2024", "v1.2", "user@example.org", "path/to/file.txt", "ok", "error: none"],
    "latin": ["café", "naïve", "Zürich", "façade", "résumé", "Straße", "Ærøskøbing", "señor",
              "crème brûlée", "Łódź", "Dvořák", "İstanbul", "garçon", "Über", "smörgåsbord"],
    "greek": ["Αθήνα", "καλημέρα", "λόγος", "Ελλάδα", "θάλασσα"],
    "cyrillic": ["Москва", "привет", "спасибо", "Київ", "здравствуйте", "ёлка"],
    "cjk": ["東京", "日本語", "中文", "北京", "한국어", "서울", "カタカナ", "ひらがな"],
    "other": ["שלום", "مرحبا", "สวัสดี", "€100", "“quoted”", "—dash—", "½ ¼ ¾", "😀 emoji"],
}
LEGACY = ["iso-8859-1", "cp1252", "cp1251", "koi8-r", "iso-8859-2", "cp437", "shift_jis",
          "gbk", "euc-kr", "big5", "iso-8859-7", "cp1250"]
MISREAD = ["cp1252", "iso-8859-1", "cp1251", "koi8-r", "cp437", "iso-8859-2", "mac-roman"]


def phrase(rng, scripts, n):
    return " ".join(rng.choice(WORDS[rng.choice(scripts)]) for _ in range(n))


def line(rng):
    kind = rng.random()
    if kind < 0.25:
        return phrase(rng, ["ascii"], rng.randint(1, 5)).encode()
    if kind < 0.50:
        return phrase(rng, ["ascii", "latin", "greek", "cyrillic", "cjk", "other"],
                      rng.randint(1, 4)).encode()
    if kind < 0.75:
        text = phrase(rng, ["ascii", "latin", "latin", "cyrillic", "other"], rng.randint(1, 3))
        data = text.encode()
        for _ in range(rng.choice([1, 1, 1, 2])):
            data = data.decode(rng.choice(MISREAD), errors="replace").encode()
        return data
    if kind < 0.95:
        text = phrase(rng, ["ascii", "latin", "greek", "cyrillic", "cjk"], rng.randint(1, 3))
        return text.encode(rng.choice(LEGACY), errors="replace")
    raw = bytes(rng.randrange(256) for _ in range(rng.randint(1, 12)))
    return b"$HEX[" + raw.hex().encode() + b"]"


def main():
    count = int(sys.argv[1])
    rng = random.Random(int(sys.argv[2]) if len(sys.argv) > 2 else 8)
    out = sys.stdout.buffer
    for _ in range(count):
        data = line(rng).replace(b"\n", b" ").replace(b"\r", b" ")[:60]
        out.write(data + b"\n")


if __name__ == "__main__":
    main()
