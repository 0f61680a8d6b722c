#!/usr/bin/env python3
"""Trains the repair engine's model of real text and writes it as repair/model/tables/.

Reads the training part of the real-text corpus that tools/gen_text_corpus.py extracts from
Debian packages (DIR/train.tsv: LANG <TAB> SOURCE <TAB> TEXT). The held-out part is never read.
The training part is split once more by the same kind of hash: lines whose hash falls in the
"dev" slice are kept out of the counts, so that the engine's decision threshold can be measured
on clean text the model never saw (tools/tune_repair.py); the rest are counted.

The model, per language (and per script, for languages with too little text of their own):
  * symbols: code points, every digit as "0", TAB as space; a code point seen fewer than
    MIN_SYMBOL times in all the text is folded into the class of its script (or of its general
    category, for symbols and punctuation); a line starts and ends with the boundary symbol 0;
  * unigram costs -log2 P(b), with the language's counts smoothed towards the pooled counts
    (BETA pseudo-counts), so a symbol the language never showed costs the language's constant
    plus its pooled cost;
  * bigram costs -log2 P(b | a) by absolute discounting (D) with back-off to the unigram: a
    stored pair costs its own figure, any other pair the back-off cost of a plus the unigram of b.
Costs are in eighths of a bit, one byte each, filed by pair (a, b) with the models that store
it, so that one search finds a pair's cost under every model.

Outputs (both generated; --check compares them with what is committed):
  repair/model/tables/text_model.bin   the tables, in the layout text_model_layout.h describes
  repair/model/tables/text_model_layout.h   the layout, the sources, the settings, the models

Cross-validation (tools/tune_repair.py --folds): --fold=K --out=DIR trains the same model
without fold K of the training part (instead of the calibration slice, fold 0) and writes it into
DIR, for a build with -DMOJISIFT_TEXT_MODEL_DIR=DIR; such a model is never committed.
--without=LANG,... keeps those languages out of the counts altogether, to measure the engine on
languages it has never seen (their training lines are then text the model never saw).

Usage: gen_text_model.py CORPUS_DIR [--check] [--fold=K] [--without=LANG,...] [--out=DIR]
"""
import hashlib
import math
import os
import struct
import sys
import unicodedata
from collections import Counter, defaultdict

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
OUT_DIR = os.path.join(ROOT, "repair", "model", "tables")
BIN = os.path.join(OUT_DIR, "text_model.bin")
HEADER = os.path.join(OUT_DIR, "text_model_layout.h")

MIN_SYMBOL = 4          # occurrences in all counted text for a code point to be its own symbol
MIN_LANG_CHARS = 15000  # characters of text for a language to get a model of its own
MIN_SCRIPT_CHARS = 5000 # characters for a script's background model
BETA = 20.0             # pseudo-counts pulling a language's unigrams towards the pooled ones
D = 0.75                # absolute discount of the bigram counts
MIN_PAIR = 2            # occurrences for a pair to be stored
MAX_ENTRIES = 786432    # unigram, back-off and bigram entries stored, over all models
UNIT = 8                # cost units per bit
MAX_COST = 255
DEV_SLICE = 4           # one line in DEV_SLICE of the training part is kept for calibration
KEPT_OUT_FOLD = 0       # the fold kept out of the counts (another only for cross-validation)
KEPT_OUT_LANGS = set()  # languages kept out whole (cross-validation on languages never seen)
MAGIC = 0x4C444F4D      # "MODL"
VERSION = 4
BOUNDARY = 0
BACKOFF_KEY = 0xFFFF    # (model, a, BACKOFF_KEY) holds a's back-off cost
UNIGRAM_KEY = 0xFFFE    # (model, UNIGRAM_KEY, b) holds b's unigram cost

# Scripts whose letters select the models a text is scored with (a model is tried for a text
# when the text's main script is among the model's); everything else is "Common".
SCRIPT_WORDS = [
    "LATIN", "GREEK", "CYRILLIC", "ARMENIAN", "HEBREW", "ARABIC", "SYRIAC", "THAANA",
    "DEVANAGARI", "BENGALI", "GURMUKHI", "GUJARATI", "ORIYA", "TAMIL", "TELUGU", "KANNADA",
    "MALAYALAM", "SINHALA", "THAI", "LAO", "TIBETAN", "MYANMAR", "GEORGIAN", "HANGUL",
    "ETHIOPIC", "CHEROKEE", "CANADIAN", "OGHAM", "RUNIC", "KHMER", "MONGOLIAN", "HIRAGANA",
    "KATAKANA", "BOPOMOFO", "CJK", "YI", "OL", "NKO", "TIFINAGH", "JAVANESE", "BALINESE",
]
SCRIPT_COMMON = len(SCRIPT_WORDS)        # punctuation, symbols, digits, spaces
SCRIPT_OTHER = SCRIPT_COMMON + 1         # letters of scripts not listed
SCRIPT_BAD = SCRIPT_OTHER + 1            # controls, private use, unassigned, U+FFFD
SCRIPT_COUNT = SCRIPT_BAD + 1
SCRIPT_NAMES = [w.title() for w in SCRIPT_WORDS] + ["Common", "Other", "Bad"]
MIXING_SCRIPTS = ["LATIN", "HANGUL", "HIRAGANA", "KATAKANA", "BOPOMOFO", "CJK"]
# Classes of folded symbols that are not letters, by the first letter of the general category.
CATEGORY_CLASSES = ["P", "S", "N", "Z", "M"]


def script_of(cp):
    """The script id of a code point (for letters and marks), Common, or Bad."""
    if cp in (9, 10, 12, 13):
        return SCRIPT_COMMON
    cat = unicodedata.category(chr(cp))
    if cat in ("Cc", "Co", "Cn", "Cs") or cp == 0xFFFD:
        return SCRIPT_BAD
    if cat[0] in "LM":
        name = unicodedata.name(chr(cp), "")
        word = name.split(" ")[0]
        if word == "HANGUL" or name.startswith("HALFWIDTH HANGUL"):
            return SCRIPT_WORDS.index("HANGUL")
        if name.startswith("HALFWIDTH KATAKANA") or word == "KATAKANA-HIRAGANA":
            return SCRIPT_WORDS.index("KATAKANA")
        if word in ("FULLWIDTH", "MODIFIER", "COMBINING") and "LATIN" in name:
            return SCRIPT_WORDS.index("LATIN")
        if word in SCRIPT_WORDS:
            return SCRIPT_WORDS.index(word)
        if cat[0] == "M":
            return SCRIPT_COMMON
        return SCRIPT_OTHER
    return SCRIPT_COMMON


def symbol_of(cp):
    if 0x30 <= cp <= 0x39:
        return 0x30
    if cp == 9:
        return 0x20
    return cp


# Latin letters that do not decompose into a letter and combining marks, and the letter the folded
# model takes them as a form of: a stroke, a missing dot, and eng and schwa, which many languages
# write for a sound others write with a plain letter. Ligatures (æ, œ, ß), ø, eth and thorn stay
# letters of their own: Windows-1252 shows Baltic ų, š and ž as ø, ð and þ, and garbled
# Lithuanian would read as well folded as its repair (the languages that write them have models).
LETTER_FORMS = {"ı": "i", "ł": "l", "Ł": "L", "đ": "d", "Đ": "D", "ħ": "h", "Ħ": "H", "ŀ": "l",
                "Ŀ": "L", "ŧ": "t", "Ŧ": "T", "ƀ": "b", "ɨ": "i", "ʉ": "u", "ŋ": "n", "Ŋ": "N",
                "ə": "e", "Ə": "E"}
FOLDED_MODEL_NAME = "*Latin-folded"
# What the everyday pages show for 0xC2 and 0xC3, the lead bytes of UTF-8's two-byte Latin-1
# characters: the hallmark of UTF-8 read in a wrong page ("cafÃ©", "verrÃ utilizzato"), rare
# in clean text. The folded model keeps them as they are, so that a line showing them stays dear.
MOJIBAKE_LEADS = {bytes([b]).decode(page) for page in (
    "cp1252", "latin-1", "iso8859-15", "cp1250", "iso8859-2", "cp1254", "cp1257")
    for b in (0xC2, 0xC3)}


def accent_folded(cp):
    """The ASCII letter a Latin letter with diacritics is a form of, or cp itself."""
    ch = chr(cp)
    if ch in MOJIBAKE_LEADS:
        return cp
    if ch in LETTER_FORMS:
        return ord(LETTER_FORMS[ch])
    if cp < 0x80 or script_of(cp) != SCRIPT_WORDS.index("LATIN"):
        return cp
    d = unicodedata.normalize("NFD", ch)
    if len(d) > 1 and d[0].isascii() and d[0].isalpha() and all(
            unicodedata.combining(c) for c in d[1:]):
        return ord(d[0])
    return cp


def line_hash(text):
    return int.from_bytes(hashlib.sha1(text.encode("utf-8")).digest()[:8], "big")


def dev_fold(text):
    """Which of the DEV_SLICE folds of the training part the line is in (a second hash,
    independent of the held-out split). Fold 0 is the calibration slice of the committed model."""
    return int.from_bytes(hashlib.sha1(b"dev:" + text.encode("utf-8")).digest()[:8], "big") % DEV_SLICE


def is_dev(text, fold=None):
    """Whether the line is kept out of the counts: in the calibration slice (fold 0), or in the
    fold a cross-validation model is trained without (--fold)."""
    return dev_fold(text) == (KEPT_OUT_FOLD if fold is None else fold)


# Tags of one language that the sources spell two ways: Kurmanji is "kmr" in some catalogues
# and "ku" in others (each alone too small for a model of its own).
SAME_LANGUAGE = {"kmr": "ku"}


def base_language(tag):
    """The language and, when it has one, its script subtag ("sr-Latn", "zh-Hant"); regions go."""
    parts = tag.replace("_", "-").split("@")[0].split("-")
    script = [p for p in parts[1:] if len(p) == 4 and p.isalpha()]
    lang = SAME_LANGUAGE.get(parts[0].lower(), parts[0].lower())
    return lang + ("-" + script[0].title() if script else "")


def main_script(text):
    counts = Counter(script_of(ord(ch)) for ch in text)
    letters = [(n, s) for s, n in counts.items() if s < SCRIPT_COMMON or s == SCRIPT_OTHER]
    return max(letters)[1] if letters else SCRIPT_COMMON


def read_training(corpus):
    lines = []
    with open(os.path.join(corpus, "train.tsv"), encoding="utf-8") as f:
        for row in f:
            parts = row.rstrip("\n").split("\t", 2)
            if len(parts) < 3 or not parts[2]:
                continue
            lines.append((base_language(parts[0]), parts[1], parts[2]))
    return lines


def key_of(model, a, b):
    return (model << 32) | (a << 16) | b


def quantise(bits):
    return max(0, min(MAX_COST, int(round(bits * UNIT))))


def train(lines):
    """Returns the symbol table and the models' counts."""
    counted = [(lang, src, text) for lang, src, text in lines
               if not is_dev(text) and lang not in KEPT_OUT_LANGS]
    cp_counts = Counter()
    for _, _, text in counted:
        cp_counts.update(text)
    # Symbols: boundary 0, then every code point seen often enough, then one class per script
    # and per general category for the folded ones, then the bad class.
    vocab = sorted(ord(ch) for ch, n in cp_counts.items()
                   if n >= MIN_SYMBOL and script_of(ord(ch)) != SCRIPT_BAD)
    vocab = sorted(set(symbol_of(cp) for cp in vocab) | set(range(0x20, 0x7F)) - set(range(0x31, 0x3A)))
    ids = {cp: i + 1 for i, cp in enumerate(vocab)}
    class_base = len(vocab) + 1
    n_classes = SCRIPT_COUNT + len(CATEGORY_CLASSES)
    bad_id = class_base + SCRIPT_BAD

    def class_of(cp):
        s = script_of(cp)
        if s == SCRIPT_COMMON:
            cat = unicodedata.category(chr(cp))[0]
            if cat in CATEGORY_CLASSES:
                return class_base + SCRIPT_COUNT + CATEGORY_CLASSES.index(cat)
        return class_base + s

    def sym_id(cp):
        cp = symbol_of(cp)
        i = ids.get(cp)
        return i if i is not None else class_of(cp)

    # Models: each language with enough text, then one per script over all lines of that main
    # script (the background for languages without a model of their own).
    by_lang = defaultdict(list)
    by_script = defaultdict(list)
    for lang, _, text in counted:
        by_lang[lang].append(text)
        by_script[main_script(text)].append(text)
    models = []
    for lang in sorted(by_lang):
        chars = sum(len(t) for t in by_lang[lang])
        if chars >= MIN_LANG_CHARS:
            models.append((lang, 0, by_lang[lang]))
    for s in sorted(by_script):
        if s >= SCRIPT_COMMON:
            continue
        chars = sum(len(t) for t in by_script[s])
        if chars >= MIN_SCRIPT_CHARS:
            models.append(("*" + SCRIPT_NAMES[s], 1, by_script[s]))
    # Latin text of a language no model knows: all Latin text with each letter's diacritics
    # folded away, and the diacritic chosen evenly among the letter's forms. A language the
    # models never saw writes its own letters often ("ë" in Albanian); the models take each for
    # a rarity, and a reading that swaps it for another language's common letter ("ė") would
    # seem better. Under this model both read alike.
    latin = by_script.get(SCRIPT_WORDS.index("LATIN"), [])
    if sum(len(t) for t in latin) >= MIN_SCRIPT_CHARS:
        models.append((FOLDED_MODEL_NAME, 2, latin))
    return ids, class_base, n_classes, bad_id, sym_id, models


def build(corpus):
    lines = read_training(corpus)
    ids, class_base, n_classes, bad_id, sym_id, models = train(lines)
    n_symbols = class_base + n_classes
    # Pooled unigram over all models' text.
    pooled = Counter()
    seqs = []
    for name, kind, texts in models:
        seq = []
        fold = accent_folded if kind == 2 else (lambda cp: cp)
        for t in texts:
            seq.append([BOUNDARY] + [sym_id(fold(ord(ch))) for ch in t] + [BOUNDARY])
        seqs.append(seq)
    for (_, kind, _), seq in zip(models, seqs):
        if kind == 2:
            continue
        for s in seq:
            pooled.update(s)
    pooled_total = sum(pooled.values())
    pooled_cost = [0] * n_symbols
    for i in range(n_symbols):
        p = (pooled[i] + 0.5) / (pooled_total + 0.5 * n_symbols)
        pooled_cost[i] = quantise(-math.log2(p))
    pooled_cost[bad_id] = MAX_COST

    entries = {}
    pairs = []  # (share, key, cost) of the pairs worth storing: the commonest in their model kept
    model_rows = []
    for m, ((name, kind, texts), seq) in enumerate(zip(models, seqs)):
        uni = Counter()
        bi = Counter()
        for s in seq:
            uni.update(s[:-1])
            bi.update(zip(s, s[1:]))
        follow_total = Counter()
        follow_types = Counter()
        for (a, b), n in bi.items():
            follow_total[a] += n
            follow_types[a] += 1
        total = sum(uni.values())
        unseen_bits = -math.log2(BETA / (total + BETA))
        def uni_p(b):
            return (uni[b] + BETA * 2.0 ** (-pooled_cost[b] / UNIT)) / (total + BETA)
        for b, n in uni.items():
            # A symbol seen once is priced well enough by the fallback.
            if b == bad_id or n < 2:
                continue
            entries[key_of(m, UNIGRAM_KEY, b)] = quantise(-math.log2(uni_p(b)))
        for a, ta in follow_total.items():
            if ta < 3:
                continue
            back = D * follow_types[a] / ta
            entries[key_of(m, a, BACKOFF_KEY)] = quantise(-math.log2(back))
        for (a, b), n in bi.items():
            if n < MIN_PAIR or b == bad_id or a == bad_id:
                continue
            ta = follow_total[a]
            back = D * follow_types[a] / ta
            p = (n - D) / ta + back * uni_p(b)
            q = quantise(-math.log2(p))
            # A pair the back-off prices within a bit of its own figure need not be stored.
            if quantise(-math.log2(back) - math.log2(uni_p(b))) - q < UNIT // 2:
                continue
            pairs.append((n / total, key_of(m, a, b), q))
        model_rows.append((name, kind, quantise(unseen_bits), total, texts))
    pairs.sort(key=lambda p: (-p[0], p[1]))
    room = MAX_ENTRIES - len(entries)
    print(f"{len(entries)} unigram and back-off entries, {len(pairs)} pairs, {max(0, room)} stored",
          file=sys.stderr)
    for n, key, q in pairs[:max(0, room)]:
        entries[key] = q
    return ids, class_base, n_classes, bad_id, pooled_cost, entries, model_rows, models


def folded_symbols(ids, n_symbols, models):
    """Each symbol's folded symbol (the one the folded model prices it as) and the cost of its
    form: a plain letter costs nothing, a letter with diacritics the share of such forms of its
    letter in Latin text, and the choice among them evenly. Symbols of their own only: a folded
    class stays itself."""
    def sym_id(cp):
        return ids.get(symbol_of(cp), 0)
    fold = list(range(n_symbols))
    forms = Counter()
    for cp, i in ids.items():
        f = accent_folded(cp)
        if f != cp:
            fold[i] = sym_id(f)
            forms[fold[i]] += 1
    form_cost = [0] * n_symbols
    latin = [texts for name, kind, texts in models if kind == 2]
    if not latin:
        return fold, form_cost
    plain, marked = Counter(), Counter()
    for t in latin[0]:
        for ch in t:
            i = sym_id(ord(ch))
            if fold[i] != i:
                marked[fold[i]] += 1
            elif forms[i]:
                plain[i] += 1
    for i in range(n_symbols):
        f = fold[i]
        if f != i:
            share = (marked[f] + 1) / (plain[f] + marked[f] + 2)
            form_cost[i] = quantise(-math.log2(share) + math.log2(forms[f]))
    return fold, form_cost


def script_masks(model_rows, sym_scripts):
    masks = []
    for name, kind, _, _, texts in model_rows:
        counts = Counter()
        for t in texts:
            for ch in t:
                s = script_of(ord(ch))
                if s < SCRIPT_COMMON or s == SCRIPT_OTHER:
                    counts[s] += 1
        letters = sum(counts.values()) or 1
        mask = 0
        for s, n in counts.items():
            if n >= 0.02 * letters:
                mask |= 1 << s
        masks.append(mask)
    return masks


def pack(corpus):
    ids, class_base, n_classes, bad_id, pooled_cost, entries, model_rows, models = build(corpus)
    n_symbols = class_base + n_classes
    fold, form_cost = folded_symbols(ids, n_symbols, models)
    folded_model = next((i for i, r in enumerate(model_rows) if r[1] == 2), 0xFFFFFFFF)
    # The code point map: one 16-bit symbol id for every BMP code point, then sorted
    # (code point, id) pairs above the BMP for symbols of their own, then sorted ranges of
    # classes above the BMP.
    def sid(cp):
        i = ids.get(symbol_of(cp))
        if i is not None:
            return i
        s = script_of(cp)
        if s == SCRIPT_COMMON:
            cat = unicodedata.category(chr(cp))[0]
            if cat in CATEGORY_CLASSES:
                return class_base + SCRIPT_COUNT + CATEGORY_CLASSES.index(cat)
        return class_base + s
    bmp = [sid(cp) for cp in range(0x10000)]
    bmp[0x0A] = 0  # never seen inside a line; the boundary
    astral_pairs = sorted((cp, i) for cp, i in ids.items() if cp >= 0x10000)
    ranges = []
    for cp in range(0x10000, 0x110000):
        c = sid(cp) if cp not in ids else -1
        if c < 0:
            continue
        if ranges and ranges[-1][1] == c and ranges[-1][2] == cp - 1:
            ranges[-1][2] = cp
        else:
            ranges.append([cp, c, cp])
    # A folded symbol stands for any of its members: choosing one costs log2 of their number.
    members = Counter(bmp)
    for lo, c, hi in ranges:
        members[c] += hi - lo + 1
    members[ids[0x30]] = 10
    member_cost = [0] * n_symbols
    for i in range(class_base, n_symbols):
        if members[i] > 1 and i != bad_id:
            member_cost[i] = quantise(math.log2(members[i]))
    member_cost[ids[0x30]] = quantise(math.log2(10))
    symbol_script = [SCRIPT_COMMON] * n_symbols
    for cp, i in ids.items():
        symbol_script[i] = script_of(cp)
    # The case of each symbol's letter: 1 lowercase, 2 uppercase or titlecase, 0 for any other
    # symbol (a class of rare letters too).
    letter_case = [0] * n_symbols
    for cp, i in ids.items():
        cat = unicodedata.category(chr(cp))
        letter_case[i] = 1 if cat == "Ll" else 2 if cat in ("Lu", "Lt") else 0
    for s in range(SCRIPT_COUNT):
        symbol_script[class_base + s] = s
    masks = script_masks(model_rows, symbol_script)

    # The pairs, by first symbol then second: each with its entries, one per model that stores
    # it, by model. The unigram entries are the pairs (UNIGRAM_KEY, b), filed as first symbol
    # n_symbols; the back-off entries the pairs (a, BACKOFF_KEY).
    assert len(entries) <= MAX_ENTRIES, len(entries)
    assert len(model_rows) < 256
    by_pair = defaultdict(list)
    for key, cost in entries.items():
        m, a, b = key >> 32, (key >> 16) & 0xFFFF, key & 0xFFFF
        by_pair[(n_symbols if a == UNIGRAM_KEY else a, b)].append((m, cost))
    first_pair = [0] * (n_symbols + 2)
    seconds, entry_start, entry_model, entry_cost = [], [], [], []
    for (a, b) in sorted(by_pair):
        first_pair[a + 1] += 1
        seconds.append(b)
        entry_start.append(len(entry_model))
        for m, cost in sorted(by_pair[(a, b)]):
            entry_model.append(m)
            entry_cost.append(cost)
    entry_start.append(len(entry_model))
    for a in range(n_symbols + 1):
        first_pair[a + 1] += first_pair[a]
    n_pairs = len(seconds)

    out = bytearray()
    n_models = len(model_rows)
    out += struct.pack("<IIIIIIIIII", MAGIC, VERSION, n_symbols, n_models, len(astral_pairs),
                       len(ranges), n_pairs, len(entry_model), bad_id, 0)
    for (name, kind, unseen, total, _), mask in zip(model_rows, masks):
        out += struct.pack("<16sBBHIQ", name.encode()[:15], kind, unseen, 0, total, mask)
    out += struct.pack(f"<{0x10000}H", *bmp)
    for cp, i in astral_pairs:
        out += struct.pack("<IHH", cp, i, 0)
    for lo, c, hi in ranges:
        out += struct.pack("<IIHH", lo, hi, c, 0)
    out += bytes(symbol_script)
    out += bytes(pooled_cost)
    out += bytes(member_cost)
    out += bytes(form_cost)
    out += bytes(letter_case)
    while len(out) % 2:
        out.append(0)
    out += struct.pack(f"<{n_symbols}H", *fold)
    while len(out) % 4:
        out.append(0)
    out += struct.pack(f"<{n_symbols + 2}I", *first_pair)
    out += struct.pack(f"<{n_pairs + 1}I", *entry_start)
    out += struct.pack(f"<{n_pairs}H", *seconds)
    out += bytes(entry_model)
    out += bytes(entry_cost)
    digest = hashlib.sha256(bytes(out)).hexdigest()

    train_lines = sum(len(m[4]) for m in model_rows if m[1] == 0)
    rows = "\n".join(
        f"//   {i:3d} {name:15s} {('language', 'script', 'folded')[kind]} {total:10d} symbols"
        for i, (name, kind, _, total, _) in enumerate(model_rows))
    header = f"""// Generated by tools/gen_text_model.py from the training part of the real-text corpus
// (tools/gen_text_corpus.py; held-out lines, hash % 5 == 0, never read; one training line in
// {DEV_SLICE} kept out of the counts for calibration). Do not edit.
//
// Settings: MIN_SYMBOL {MIN_SYMBOL}, MIN_LANG_CHARS {MIN_LANG_CHARS}, MIN_SCRIPT_CHARS {MIN_SCRIPT_CHARS},
// BETA {BETA}, D {D}, MIN_PAIR {MIN_PAIR}; costs in 1/{UNIT} bit.
// text_model.bin: {len(out)} bytes, sha256 {digest}
// {n_symbols} symbols, {n_models} models, {n_pairs} pairs, {len(entry_model)} entries.
//
// Models (number, name, kind, symbols counted):
{rows}
#pragma once

#include <cstdint>

namespace text_model_layout {{
constexpr uint32_t MAGIC = 0x{MAGIC:08X};
constexpr uint32_t VERSION = {VERSION};
constexpr uint32_t UNIT = {UNIT};               // cost units per bit
constexpr uint32_t SYMBOLS = {n_symbols};
constexpr uint32_t MODELS = {n_models};
constexpr uint32_t ASTRAL_SYMBOLS = {len(astral_pairs)};
constexpr uint32_t ASTRAL_RANGES = {len(ranges)};
constexpr uint32_t PAIRS = {n_pairs};
constexpr uint32_t ENTRIES = {len(entry_model)};
constexpr uint32_t BAD_SYMBOL = {bad_id};
// The folded model (Latin text with diacritics folded away; 0xFFFFFFFF when there is none): it
// prices a pair as the pair of the symbols' folded forms, plus the form cost of the second.
constexpr uint32_t FOLDED_MODEL = {folded_model};
constexpr uint32_t SCRIPT_COMMON = {SCRIPT_COMMON};
constexpr uint32_t SCRIPT_OTHER = {SCRIPT_OTHER};
constexpr uint32_t SCRIPT_BAD = {SCRIPT_BAD};
constexpr uint32_t SCRIPT_LATIN = {SCRIPT_WORDS.index("LATIN")};
constexpr uint32_t SCRIPT_CJK = {SCRIPT_WORDS.index("CJK")};
constexpr uint32_t SCRIPT_HANGUL = {SCRIPT_WORDS.index("HANGUL")};
// Scripts whose letters meet inside a word in ordinary text (Japanese kanji and kana, Korean and
// Chinese text with Latin words), a bit per script: letters of two scripts side by side are
// mixed unless both are among these.
constexpr uint64_t SCRIPTS_THAT_MIX = 0x{sum(1 << SCRIPT_WORDS.index(w) for w in MIXING_SCRIPTS):X};
// The model that prices pairs of two ASCII symbols for every model (see text_model.cpp).
constexpr const char ASCII_MODEL[] = "*Latin";
// A pair never costs more than this plus the pooled cost of its second symbol: a line may
// switch to a word of another language.
constexpr uint32_t SWITCH_COST = 64;
constexpr uint16_t BACKOFF_KEY = 0x{BACKOFF_KEY:04X};
constexpr uint16_t UNIGRAM_KEY = 0x{UNIGRAM_KEY:04X};
constexpr uint64_t BYTES = {len(out)};

// The file, little-endian, in this order:
//   Header       10 x uint32: MAGIC, VERSION, SYMBOLS, MODELS, ASTRAL_SYMBOLS, ASTRAL_RANGES,
//                PAIRS, ENTRIES, BAD_SYMBOL, 0
//   ModelRow     x MODELS
//   uint16       symbol id of each BMP code point (0x0A is the line boundary, 0)
//   AstralSymbol x ASTRAL_SYMBOLS, by code point
//   AstralRange  x ASTRAL_RANGES, by code point: the class of every other code point above BMP
//   uint8        script of each symbol x SYMBOLS
//   uint8        pooled unigram cost of each symbol x SYMBOLS
//   uint8        member cost of each symbol x SYMBOLS: log2 of the code points a folded
//                symbol stands for (the digits' symbol, a script's rare letters), added to
//                every cost of the symbol
//   uint8        form cost of each symbol x SYMBOLS, under the folded model: what choosing a
//                letter's form with diacritics costs (0 for any other symbol)
//   uint8        case of each symbol's letter x SYMBOLS: 1 lowercase, 2 uppercase or
//                titlecase, 0 for any other symbol
//   (a zero byte up to a multiple of 2)
//   uint16       folded symbol of each symbol x SYMBOLS: the letter without its diacritics
//                (the symbol itself for any other)
//   (zero bytes up to a multiple of 4)
//   uint32       first pair of each first symbol x (SYMBOLS + 2): the pairs (a, b) are
//                [first[a], first[a + 1]); the unigram pairs (UNIGRAM_KEY, b) file as a = SYMBOLS
//   uint32       first entry of each pair x (PAIRS + 1)
//   uint16       second symbol of each pair x PAIRS, ascending within a first symbol (the
//                back-off pair (a, BACKOFF_KEY) last)
//   uint8        model of each entry x ENTRIES, ascending within a pair
//   uint8        cost of each entry x ENTRIES
// A pair's entries are the models that store it. A bigram a model does not store costs the
// model's back-off cost of a (0 when it has none) plus its unigram cost of b; a unigram it does
// not store costs its `unseen` plus the pooled cost of b.
struct ModelRow {{
    char name[16];      // a language ("de"), or "*" and a script for a script's background
    uint8_t kind;       // 0 language, 1 script background, 2 the folded model
    uint8_t unseen;     // cost of a symbol the model never saw, on top of its pooled cost
    uint16_t pad;
    uint32_t symbols;   // symbols counted
    uint64_t scripts;   // bit per script id that makes 2% or more of the model's letters
}};
static_assert(sizeof(ModelRow) == 32);
struct AstralSymbol {{
    uint32_t cp;
    uint16_t id;
    uint16_t pad;
}};
static_assert(sizeof(AstralSymbol) == 8);
struct AstralRange {{
    uint32_t first, last;
    uint16_t id;
    uint16_t pad;
}};
static_assert(sizeof(AstralRange) == 12);
}}  // namespace text_model_layout
"""
    return bytes(out), header


def main(argv):
    args = [a for a in argv if not a.startswith("--")]
    if not args:
        print(__doc__, file=sys.stderr)
        return 2
    global KEPT_OUT_FOLD, OUT_DIR, BIN, HEADER
    for a in argv:
        if a.startswith("--fold="):
            KEPT_OUT_FOLD = int(a.split("=", 1)[1])
        elif a.startswith("--without="):
            KEPT_OUT_LANGS.update(a.split("=", 1)[1].split(","))
        elif a.startswith("--out="):
            OUT_DIR = a.split("=", 1)[1]
            BIN = os.path.join(OUT_DIR, "text_model.bin")
            HEADER = os.path.join(OUT_DIR, "text_model_layout.h")
    committed = OUT_DIR == os.path.join(ROOT, "repair", "model", "tables")
    if not 0 <= KEPT_OUT_FOLD < DEV_SLICE or ((KEPT_OUT_FOLD or KEPT_OUT_LANGS) and committed):
        print("--fold=K (0 <= K < DEV_SLICE) and --without need --out=DIR", file=sys.stderr)
        return 2
    blob, header = pack(args[0])
    if "--check" in argv:
        ok = True
        for path, data in ((BIN, blob), (HEADER, header.encode())):
            try:
                with open(path, "rb") as f:
                    ok = ok and f.read() == data
            except OSError:
                ok = False
        if not ok:
            print(f"{OUT_DIR} is out of date: rerun tools/gen_text_model.py", file=sys.stderr)
            return 1
        return 0
    os.makedirs(OUT_DIR, exist_ok=True)
    with open(BIN, "wb") as f:
        f.write(blob)
    with open(HEADER, "w", encoding="utf-8") as f:
        f.write(header)
    print(f"{len(blob)} bytes", file=sys.stderr)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
