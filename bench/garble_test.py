#!/usr/bin/env python3
"""Checks bench/garble.py: every case of every path is undone by the reverse of its accident,
done with Python's codecs, and each path gets cases from a table of sentences.

Usage: bench/garble_test.py [CORPUS.tsv]   (a corpus part adds its lines to the table)
"""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import garble  # noqa: E402

SENTENCES = [
    ("fr", "Voilà déjà l’été à Paris : « très bien » — où est le café ?"),
    ("it", "Il file verrà utilizzato più tardi, perché è già là."),
    ("de", "Größere Äpfel für Jürgen – „schön“ gesagt…"),
    ("es", "¿Dónde está el niño? Allí, junto al árbol."),
    ("is", "Þórður fór í ÁTVR og keypti Ísafold."),
    ("en", "The café’s “special” costs 5 €\u00a0today"),
    ("cs", "Příliš žluťoučký kůň úpěl ďábelské ódy."),
    ("pl", "Zażółć gęślą jaźń w Łodzi."),
    ("hu", "Árvíztűrő tükörfúrógép"),
    ("tr", "Türkçe öğrenmek güzel; İstanbul’da şu an çalışıyorum."),
    ("lt", "Ąžuolas šlamėjo ūkanotą rytą."),
    ("ru", "Съешь же ещё этих мягких французских булок, да выпей чаю."),
    ("bg", "Ябълката падна от дървото."),
    ("el", "Ξεσκεπάζω την ψυχοφθόρα βδελυγμία."),
    ("he", "שלום עולם, מה שלומך היום?"),
    ("ar", "مرحبا بالعالم، كيف حالك اليوم؟"),
    ("ja", "日本語のテキストを表示します。"),
    ("zh-Hans", "简体中文的文本，这是一个测试。"),
    ("zh-Hant", "繁體中文的文字，這是一個測試。"),
    ("ko", "한국어 텍스트를 표시합니다."),
    ("th", "ภาษาไทยเป็นภาษาที่สวยงาม"),
    ("sv", "Ångström åt ÁÍÏÐÝ på Åland"),
    ("en", "😀 grinning face and 🎉 party popper"),
]


def sloppy_encode(text, page):
    """The reverse of garble.sloppy_decode: a C1 control the page does not hold is its byte."""
    out = bytearray()
    for ch in text:
        try:
            out += ch.encode(page)
        except UnicodeEncodeError:
            if 0x80 <= ord(ch) <= 0x9F:
                out.append(ord(ch))
            else:
                raise
    return bytes(out)


def restore_nbsp(text, dropped):
    """The UTF-8 bytes under a lost-no-break-space garble: its Windows-1252 bytes with 0xA0 put
    back where a sequence lost it (the space form turned it into 0x20; the dropped form left
    nothing after a 0xC2 or 0xC3 lead)."""
    data = sloppy_encode(text, "cp1252")
    out = bytearray()
    need = 0        # continuation bytes the current sequence still needs
    for b in data:
        if need and b == 0x20 and not dropped:
            b = 0xA0
        elif need and not 0x80 <= b <= 0xBF and dropped and out[-1] in (0xC2, 0xC3):
            out.append(0xA0)
            need = 0
        out.append(b)
        if 0x80 <= b <= 0xBF and need:
            need -= 1
        else:
            need = 1 if 0xC2 <= b <= 0xDF else 2 if 0xE0 <= b <= 0xEF else \
                3 if 0xF0 <= b <= 0xF4 else 0
    if need and dropped and out[-1] in (0xC2, 0xC3):
        out.append(0xA0)
    return bytes(out)


def undo(case):
    """The original line recovered from a case by reversing its path's accident."""
    path, g = case.path, case.garbled
    if path.startswith("raw_"):
        return g.decode(path[4:])
    text = g.decode("utf-8")
    if path.startswith("utf8_as_"):
        return text.encode(path[8:]).decode("utf-8")
    if path == "sloppy_cp1252":
        return sloppy_encode(text, "cp1252").decode("utf-8")
    if path.startswith("double_utf8_") or path.startswith("triple_utf8_"):
        page = "latin-1" if "latin-1" in path else "cp1252"
        for _ in range(3 if path.startswith("triple") else 2):
            text = sloppy_encode(text, page).decode("utf-8")
        return text
    if "_shown_as_" in path:
        saved, shown = path.split("_shown_as_")
        return sloppy_encode(text, shown).decode(saved)
    if path == "c1_controls":
        return text.encode("latin-1").decode("cp1252")
    if path == "partial_cp1252":
        # A clean head, then a tail read as Windows-1252: some cut undoes it.
        for cut in range(len(text)):
            try:
                fixed = text[:cut] + sloppy_encode(text[cut:], "cp1252").decode("utf-8")
            except (UnicodeDecodeError, UnicodeEncodeError):
                continue
            if fixed == case.original:
                return fixed
        return text
    if path.startswith("lost_nbsp_"):
        return restore_nbsp(text, path == "lost_nbsp_dropped").decode("utf-8")
    raise AssertionError(f"no reverse for {path}")


class GarbleTest(unittest.TestCase):
    rows = SENTENCES

    def test_every_path_has_cases(self):
        got = {c.path for c in garble.cases(self.rows, 3)}
        self.assertEqual(sorted(set(garble.PATHS) - got), [])

    def test_each_case_undoes_to_its_original(self):
        for case in garble.cases(self.rows, 3):
            with self.subTest(path=case.path, line=case.original):
                self.assertNotEqual(case.garbled, case.original.encode("utf-8"))
                if case.path.startswith("lossy_"):
                    self.check_lossy(case)
                else:
                    self.assertEqual(case.accepted, (case.original,))
                    self.assertEqual(undo(case), case.original)

    def check_lossy(self, case):
        """The expected line is the original with one marker per character that held a byte
        Windows-1252 leaves undefined, and the garbled line holds one marker per such byte."""
        marker = "\ufffd" if case.path == "lossy_fffd" else "?"
        expected = case.accepted[0]
        self.assertEqual(len(expected), len(case.original))
        broken = [c for c in case.original
                  if any(b in garble.UNDEFINED_1252 for b in c.encode("utf-8"))]
        self.assertTrue(broken)
        for want, orig in zip(expected, case.original):
            self.assertEqual(want, marker if orig in broken else orig)
        n_bytes = sum(b in garble.UNDEFINED_1252 for b in case.original.encode("utf-8"))
        self.assertEqual(case.garbled.decode("utf-8").count(marker),
                         n_bytes + case.original.count(marker))


if __name__ == "__main__":
    if len(sys.argv) > 1:
        extra = []
        with open(sys.argv.pop(1), encoding="utf-8") as f:
            for line in f:
                lang, _, text = line.rstrip("\n").split("\t", 2)
                extra.append((lang, text))
        GarbleTest.rows = SENTENCES + extra
    unittest.main()
