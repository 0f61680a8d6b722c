#!/usr/bin/env python3
"""Writes bench/corpus/repair_corpus.tsv: sentences garbled through the usual accidents.

Each line is PATH <TAB> ORIGINAL_HEX <TAB> GARBLED_HEX: the bytes of the sentence as written
(UTF-8) and the bytes a repair gets. The garbling uses Python's codecs only, an independent
reference for the repair engine. Paths:
  utf8_as_<page>    UTF-8 read as a page, the result saved as UTF-8
  double_utf8       that twice through Windows-1252
  <a>_shown_as_<b>  text saved in legacy page a, shown as page b, saved as UTF-8
  raw_<a>           the bytes of legacy page a as they are
  sloppy_cp1252     UTF-8 holding 0x81/0x8D/0x8F/0x90/0x9D, read as Windows-1252 with those
                    bytes as C1 controls
  partial           a clean sentence, then a sentence read as Windows-1252
  lost_nbsp         UTF-8 read as Windows-1252 with every no-break space turned into a space
  cesu8_as_cp1252   emoji written as CESU-8, read as Windows-1252
  raw_cesu8         emoji written as CESU-8, the bytes as they are
  clean             the sentence itself (must come back unchanged)

Usage: gen_repair_corpus.py [--check]
"""
import os
import sys

from generated_file import write_or_check

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT = os.path.join(ROOT, "bench", "corpus", "repair_corpus.tsv")

# language: (native legacy page, sentences)
SENTENCES = {
    "en": ("cp1252", ["The café on the corner serves crème brûlée — “délicieux”, they say.",
                      "Résumé, naïve and façade keep their accents in careful English.",
                      "Prices rose by 5 € to £12 in the piñata shop."]),
    "fr": ("cp1252", ["Où est la bibliothèque ? Elle se trouve à côté de l'église.",
                      "Les élèves ont déjà reçu leurs bulletins à la fin de l'année.",
                      "Ça coûte cher, mais la qualité est là : « très bien » !"]),
    "de": ("cp1252", ["Die Bäume im Großen Garten blühen schön im Frühling.",
                      "Über die Brücke fährt ein Lastwagen mit Äpfeln und Möhren.",
                      "Der Fußgänger grüßt höflich die Verkäuferin."]),
    "es": ("cp1252", ["¿Dónde está la estación? Está junto al árbol más alto.",
                      "El niño comió piña y jamón en la montaña.",
                      "La canción habla de un corazón y de la educación."]),
    "pt": ("cp1252", ["A informação não está disponível na versão em português.",
                      "O pão e o café da manhã são servidos às sete horas.",
                      "As crianças brincam no jardim até o anoitecer."]),
    "it": ("cp1252", ["La città è bellissima e il caffè è buono però caro.",
                      "Perché non vieni alla festa di venerdì sera?",
                      "Più tardi andrò all'università per l'esame."]),
    "pl": ("cp1250", ["Zażółć gęślą jaźń to znane polskie zdanie.",
                      "Wczoraj byłem w sklepie i kupiłem świeży chleb.",
                      "Łódź leży w środkowej części kraju."]),
    "cs": ("cp1250", ["Příliš žluťoučký kůň úpěl ďábelské ódy.",
                      "V Praze je mnoho krásných mostů a kostelů.",
                      "Děkuji vám za vaši pomoc a trpělivost."]),
    "tr": ("cp1254", ["Türkçe öğrenmek güzel ama biraz zor.",
                      "İstanbul'da çok güzel bir gün geçirdik.",
                      "Şu anda çalışıyorum, lütfen daha sonra arayın."]),
    "ru": ("cp1251", ["Привет, как дела? Всё хорошо, спасибо.",
                      "Москва является столицей России.",
                      "Съешь же ещё этих мягких французских булок."]),
    "uk": ("koi8-u", ["Київ є столицею України.",
                      "Я люблю читати книжки увечері.",
                      "Доброго ранку, друзі!"]),
    "el": ("cp1253", ["Καλημέρα, τι κάνεις σήμερα;",
                      "Η Αθήνα είναι η πρωτεύουσα της Ελλάδας.",
                      "Ευχαριστώ πολύ για τη βοήθεια."]),
    "he": ("cp1255", ["שלום, מה שלומך היום?",
                      "ירושלים היא עיר עתיקה ויפה.",
                      "תודה רבה על העזרה."]),
    "ar": ("cp1256", ["مرحبا، كيف حالك اليوم؟",
                      "القاهرة هي عاصمة مصر.",
                      "شكرا جزيلا على المساعدة."]),
    "th": ("cp874", ["สวัสดีครับ วันนี้อากาศดีมาก",
                     "กรุงเทพมหานครเป็นเมืองหลวงของประเทศไทย",
                     "ขอบคุณมากสำหรับความช่วยเหลือ"]),
    "zh": ("gbk", ["今天天气很好，我们去公园散步吧。",
                   "北京是中国的首都，有很多名胜古迹。",
                   "谢谢你的帮助，我非常感激。"]),
    "zh_tw": ("big5", ["今天天氣很好，我們去公園散步吧。",
                       "臺北是一個很熱鬧的城市。",
                       "謝謝你的幫助，我非常感激。"]),
    "ja": ("shift_jis", ["今日はとても良い天気ですね。",
                         "東京は日本の首都です。",
                         "ありがとうございました。また会いましょう。"]),
    "ko": ("euc-kr", ["안녕하세요, 오늘 날씨가 좋네요.",
                      "서울은 한국의 수도입니다.",
                      "도와주셔서 정말 감사합니다."]),
}
EMOJI = ["Great job 😀 see you soon 🎉", "Bon appétit 🍕 et à bientôt 👋",
         "Спасибо 🙏 до встречи", "ありがとう 😊"]
MIXED = ["The word спасибо means thank you.", "Tokyo (東京) is large.",
         "Ω is the last Greek letter; ß is German.", "Price: 10 € — © 2024 ACME™ ±1 °C",
         "iPhone 15 Pro в продаже с 2023 года.", "Emoji are fine: 👍 ✔ ★"]

UTF8_PAGES = ["cp1252", "latin-1", "cp1250", "cp1251", "iso8859-2", "iso8859-15", "cp437",
              "mac_roman", "koi8-r", "cp850", "gbk", "shift_jis", "euc-kr", "big5", "euc-jp"]
SHOWN_AS = {"cp1251": ["cp1252", "koi8-r"], "koi8-u": ["cp1251"], "cp1250": ["cp1252"],
            "cp1253": ["cp1252"], "cp1255": ["cp1252"], "cp1256": ["cp1252"],
            "cp1254": ["cp1252"], "gbk": ["cp1252"], "big5": ["cp1252"],
            "shift_jis": ["cp1252"], "euc-kr": ["cp1252"], "cp874": ["cp1252"]}


def sloppy_decode(data, page):
    """Reads bytes in a Windows page, undefined bytes 0x80..0x9F becoming C1 controls."""
    out = []
    for b in data:
        try:
            out.append(bytes([b]).decode(page))
        except UnicodeDecodeError:
            if 0x80 <= b <= 0x9F and page.startswith("cp125"):
                out.append(chr(b))
            else:
                raise
    return "".join(out)


def read_as(data, page):
    if page.startswith("cp125"):
        return sloppy_decode(data, page)
    return data.decode(page)


def cesu8(text):
    out = b""
    for ch in text:
        cp = ord(ch)
        if cp > 0xFFFF:
            cp -= 0x10000
            for s in (0xD800 + (cp >> 10), 0xDC00 + (cp & 0x3FF)):
                out += chr(s).encode("utf-8", "surrogatepass")
        else:
            out += ch.encode("utf-8")
    return out


def rows():
    all_sentences = [(lang, page, s) for lang, (page, ss) in SENTENCES.items() for s in ss]
    out = []

    def add(path, original, garbled):
        if garbled != original.encode("utf-8"):
            out.append((path, original.encode("utf-8").hex(), garbled.hex()))

    for lang, native, s in all_sentences:
        u = s.encode("utf-8")
        for page in UTF8_PAGES:
            try:
                add("utf8_as_" + page, s, read_as(u, page).encode("utf-8"))
            except UnicodeDecodeError:
                pass
        add("double_utf8", s, read_as(read_as(u, "cp1252").encode("utf-8"), "cp1252").encode("utf-8"))
        try:
            legacy = s.encode(native)
        except UnicodeEncodeError:
            legacy = None
        if legacy is not None:
            add("raw_" + native, s, legacy)
            for shown in SHOWN_AS.get(native, []):
                try:
                    add(native + "_shown_as_" + shown, s, read_as(legacy, shown).encode("utf-8"))
                except UnicodeDecodeError:
                    pass
        if any(b in u for b in (0x81, 0x8D, 0x8F, 0x90, 0x9D)):
            add("sloppy_cp1252", s, sloppy_decode(u, "cp1252").encode("utf-8"))
        garbled = sloppy_decode(u, "cp1252")
        if "\u00a0" in garbled:
            add("lost_nbsp", s, garbled.replace("\u00a0", " ").encode("utf-8"))
    for i, (lang, native, s) in enumerate(all_sentences):
        other = all_sentences[(i + 7) % len(all_sentences)][2]
        add("partial", s + " | " + other,
            (s + " | ").encode("utf-8") + sloppy_decode(other.encode("utf-8"), "cp1252").encode("utf-8"))
    for s in EMOJI:
        add("cesu8_as_cp1252", s, sloppy_decode(cesu8(s), "cp1252").encode("utf-8"))
        add("raw_cesu8", s, cesu8(s))
    for _, _, s in all_sentences:
        out.append(("clean", s.encode("utf-8").hex(), s.encode("utf-8").hex()))
    for s in EMOJI + MIXED:
        out.append(("clean", s.encode("utf-8").hex(), s.encode("utf-8").hex()))
    return out


def render():
    lines = ["# generated by tools/gen_repair_corpus.py with Python's codecs; do not edit.",
             "# path\toriginal_hex\tgarbled_hex"]
    lines += ["\t".join(r) for r in rows()]
    return "\n".join(lines) + "\n"


def main():
    return write_or_check(OUT, render(), "tools/gen_repair_corpus.py")


if __name__ == "__main__":
    sys.exit(main())
