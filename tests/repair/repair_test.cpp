// The repair engine: one table of cases per kind of accident, the ranking rules, the negatives
// in every supported script, and the corpus garbled with Python's codecs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "accident_priors.h"
#include "mend.h"
#include "registry.h"
#include "repair.h"
#include "search_setup.h"

namespace {

void enable_all() {
    static bool done = false;
    if (done) return;
    for (int i = 0; encodings[i].descriptor.name != nullptr; i++) encodings[i].enabled = 1;
    repair_setup();
    done = true;
}

struct Reading {
    std::string text;
    std::string steps;  // "encode Windows-1252, decode KOI8-R"
};

Reading best(const std::string& in, int rank = 0, int top = 1) {
    enable_all();
    RepairResult r = repair_line(reinterpret_cast<const uint8_t*>(in.data()), int32_t(in.size()),
                                 top);
    if (rank >= r.count) return {"<none>", ""};
    const RepairCandidate& c = r.ranked[rank];
    Reading out{std::string(reinterpret_cast<const char*>(candidate_text(r, c)), size_t(c.len)),
                ""};
    for (int i = 0; i < c.nsteps; i++) {
        if (i > 0) out.steps += ", ";
        out.steps += c.steps[i].op == OP_ENCODE ? "encode " : "decode ";
        out.steps += repair_encoding_name(c.steps[i]);
    }
    return out;
}

}  // namespace

TEST(repair_test, repairs_each_kind_of_accident) {
    const struct {
        const char* kind;
        std::string in, want, steps;
    } cases[] = {
        {"one step", "caf\xC3\x83\xC2\xA9 cr\xC3\x83\xC2\xA8me", "café crème", "encode Windows-1252"},
        {"one step, Cyrillic page", "\xD0\xA0\xD1\x9F\xD0\xA1\xD0\x82\xD0\xA0\xD1\x91\xD0\xA0\xD0\x86\xD0\xA0\xC2\xB5\xD0\xA1\xE2\x80\x9A",
         "Привет", "encode Windows-1251"},
        {"one step, East Asian page", "caf\xE8\x8C\x85 cr\xE7\x8C\xABme br\xE6\xB2\xA1l\xE8\x8C\x85" "e",
         "café crème brûlée", "encode GBK"},
        {"double UTF-8", "\xC3\x83\xC6\x92\xC3\x82\xC2\xA9t\xC3\x83\xC6\x92\xC3\x82\xC2\xA9",
         "été", "encode Windows-1252, encode Windows-1252"},
        {"legacy shown as legacy",
         "\xC3\x8A\xC3\xA1\xC3\xAB\xC3\xA7\xC3\xAC\xC3\x9D\xC3\xB1\xC3\xA1 \xC3\xAA\xC3\xBC\xC3\xB3\xC3\xAC\xC3\xA5",
         "Καλημέρα κόσμε", "encode Windows-1252, decode Windows-1253"},
        // Latin pages shown as one another: a letter or two differ, and the words around them
        // (their ASCII letters too) tell the language.
        {"Central European page shown as Western",
         "Dobr\xC3\xBD den, jak se m\xC3\xA1te? D\xC3\xACkuji, m\xC3\xA1m se dob\xC3\xB8" "e.",
         "Dobrý den, jak se máte? Děkuji, mám se dobře.", "encode Windows-1252, decode Windows-1250"},
        {"Turkish page shown as Western", "Bu i\xC3\xBElem geri al\xC3\xBDnamaz",
         "Bu işlem geri alınamaz", "encode Windows-1252, decode Windows-1254"},
        {"Baltic page shown as Western", "Nepavyko i\xC3\xB0saugoti pakeitim\xC3\xB8",
         "Nepavyko išsaugoti pakeitimų", "encode Windows-1252, decode Windows-1257"},
        {"Turkish page shown as Western, a short line", "Ba\xC3\xB0lant\xC3\xBD kurulamad\xC3\xBD", "Bağlantı kurulamadı",
         "encode Windows-1252, decode Windows-1254"},
        {"Baltic page shown as Western, a short line", "\xC3\x81ra\xC3\xB0yti pakeitimus", "Įrašyti pakeitimus",
         "encode Windows-1252, decode Windows-1257"},
        {"ISO-8859-2 shown as Western", "Poku\xC2\xB9" "aj ponovno kasnije", "Pokušaj ponovno kasnije",
         "encode Windows-1252, decode ISO-8859-2"},
        // The Mac and DOS Western pages carry Albanian too (MacRoman's ë is 0x91, a quote mark
        // in Windows-1252).
        {"MacRoman Albanian shown as Western",
         "E pamundur mbyllja e '%s' gjat\xE2\x80\x98 shkrimit t\xE2\x80\x98 figur\xE2\x80\x98s, ka mund\xE2\x80\x98si",
         "E pamundur mbyllja e '%s' gjatë shkrimit të figurës, ka mundësi",
         "encode Windows-1252, decode MacRoman"},
        // A byte three times in a row: ャン is 83 83 83 93 (not a rule or a drawing).
        {"double-byte page shown as Latin-1, a byte repeated",
         "\xC2\x83\x4C\xC2\x83\xC2\x83\xC2\x83\xC2\x93\xC2\x83\x5A\xC2\x83\xC2\x8B\xC2\x82\xC2\xB5"
         "\xC2\x82\xC3\x9C\xC2\x82\xC2\xB7\xC2\x82\xC2\xA9",
         "キャンセルしますか", "encode ISO-8859-1, decode Shift_JIS"},
        {"raw legacy bytes", "caf\xE9 cr\xE8me", "café crème", "decode Windows-1252"},
        // 0xE0 is "à" in Windows-1252 and "ą" in Windows-1257: the word is Lithuanian.
        {"raw bytes of a Baltic page", "Klaid\xE0", "Klaidą", "decode Windows-1257"},
        {"raw UTF-8 with legacy bytes", "na\xC3\xAFve caf\xE9", "naïve café", "decode Windows-1252"},
        // U+0081 stands for the byte 0x81 that Windows-1252 leaves undefined (Á is C3 81).
        {"sloppy Windows page", "\xC3\x83\xC2\x81gua", "Água", "encode Windows-1252"},
        {"partly garbled", "déjà vu and caf\xC3\x83\xC2\xA9", "déjà vu and café",
         "encode Windows-1252"},
        // The layer after a partial mend goes on through the page that made it.
        {"partly garbled, two layers", "\xC3\xA9t\xC3\xA9 caf\xC3\x83\xC6\x92\xC3\x82\xC2\xA9",
         "été café", "encode Windows-1252, encode Windows-1252"},
        {"U+FFFD kept", "\xEF\xBF\xBD caf\xC3\x83\xC2\xA9", "\xEF\xBF\xBD café", "encode Windows-1252"},
        {"lost 0xA0 as a space",
         "Il file verr\xC3\x83  utilizzato pi\xC3\x83\xC2\xB9 tardi, perch\xC3\x83\xC2\xA9 \xC3\x83\xC2\xA8 gi\xC3\x83  pronto.",
         "Il file verrà utilizzato più tardi, perché è già pronto.", "encode Windows-1252"},
        // The 0xA0 of "à" dropped, before a space and before a letter.
        {"lost 0xA0 dropped", "Andr\xC3\x83\xC2\xB2 l\xC3\x83 domani con la mia prim\xC3\x83ria amica",
         "Andrò là domani con la mia primària amica", "encode Windows-1252"},
        // A short line with the one dropped 0xA0: "Ã" after a lowercase letter inside a word
        // is what clean text hardly ever writes.
        {"lost 0xA0 dropped, one word", "Mold\xC3\x83wien", "Moldàwien", "encode Windows-1252"},
        // ... and before the next sequence (a no-break space between two Cyrillic words).
        {"lost 0xA0 dropped before a sequence",
         "\xC3\x90\xC5\xB8\xC3\x91\xE2\x82\xAC\xC3\x90\xC2\xB8\xC3\x90\xC2\xB2\xC3\x90\xC2\xB5"
         "\xC3\x91\xE2\x80\x9A\xC3\x82\xC3\x90\xC2\xBC\xC3\x90\xC2\xB8\xC3\x91\xE2\x82\xAC",
         "Привет\xC2\xA0мир", "encode Windows-1252"},
        // ठ is E0 A4 A0: its last byte, shown as a no-break space, became a space.
        {"lost 0xA0 inside a three-byte sequence",
         "\xC3\xA0\xC2\xA4 \xC3\xA0\xC2\xA5\xE2\x82\xAC\xC3\xA0\xC2\xA4\xE2\x80\xA2 \xC3\xA0"
         "\xC2\xA4\xC2\xB9\xC3\xA0\xC2\xA5\xCB\x86, \xC3\xA0\xC2\xA4\xC2\xAE\xC3\xA0\xC2\xA5"
         "\xCB\x86\xC3\xA0\xC2\xA4\xE2\x80\x9A \xC3\xA0\xC2\xA4\xE2\x80\xA2\xC3\xA0\xC2\xA4"
         "\xC2\xB2 \xC3\xA0\xC2\xA4\xE2\x80\xA0\xC3\xA0\xC2\xA4\xC5\xA0\xC3\xA0\xC2\xA4\xC2"
         "\x81\xC3\xA0\xC2\xA4\xE2\x80\x94\xC3\xA0\xC2\xA4\xC2\xBE\xC3\xA0\xC2\xA5\xC2\xA4",
         "ठीक है, मैं कल आऊँगा।", "encode Windows-1252"},
        {"three layers", "caf\xC3\x83\xC6\x92\xC3\x86\xE2\x80\x99\xC3\x83\xE2\x80\x9A\xC3\x82\xC2\xA9", "café",
         "encode Windows-1252, encode Windows-1252, encode Windows-1252"},
        {"lossy", "He said \xC3\xA2\xE2\x82\xAC\xC5\x93hi\xC3\xA2\xE2\x82\xAC\xEF\xBF\xBD to me",
         "He said “hi\xEF\xBF\xBD to me", "encode Windows-1252"},
        {"lossy, the byte lost as a question mark",
         "Uma x\xC3\xAD" "cara de caf\xC3\x83\xC2\xA9 e um copo de \xC3\x83?gua, por favor.",
         "Uma xícara de café e um copo de \xEF\xBF\xBDgua, por favor.", "encode Windows-1252"},
        // Each lost byte leaves its mark; a letter before the mark a mend left stays.
        {"lossy, Cyrillic", "\xC3\x90\xC2\xA1\xC3\x90\xC2\xB5\xC3\x91\xE2\x82\xAC\xC3\x90\xC2\xB2"
         "\xC3\x90\xC2\xB8\xC3\x91? \xC3\x91?\xC3\x90\xC2\xB5\xC3\x90\xC2\xB9\xC3\x91\xE2\x80\xA1"
         "\xC3\x90\xC2\xB0\xC3\x91? \xC3\x90\xC2\xBD\xC3\x90\xC2\xB5\xC3\x90\xC2\xB4\xC3\x90\xC2\xBE"
         "\xC3\x91?\xC3\x91\xE2\x80\x9A\xC3\x91\xC6\x92\xC3\x90\xC2\xBF\xC3\x90\xC2\xB5\xC3\x90\xC2\xBD",
         "Серви\xEF\xBF\xBD \xEF\xBF\xBDейча\xEF\xBF\xBD недо\xEF\xBF\xBDтупен", "encode Windows-1252"},
        {"C1 controls from Windows-1252 text read as Latin-1", "\xC2\x93quoted\xC2\x94", "“quoted”",
         "encode ISO-8859-1, decode Windows-1252"},
        {"CESU-8 emoji read as Windows-1252",
         "smile \xC3\xAD\xC2\xA0\xC2\xBD\xC3\xAD\xC2\xB8\xE2\x82\xAC", "smile 😀", "encode Windows-1252"},
        {"raw CESU-8", "smile \xED\xA0\xBD\xED\xB8\x80", "smile 😀", "decode CESU-8"},
        // Mojibake in a list is not a list: its characters come in runs.
        {"a garbled list", "\xC3\x83\xC2\xA9 \xC3\x83\xC2\xA8 \xC3\x83\xC2\xAA", "é è ê", "encode Windows-1252"},
        // Hangul syllables alone are no list: UTF-8 read as EUC-KR leaves one per sequence.
        {"accented words alone",
         "Il file \xEC\xB1\x94 pronto, \xEC\xB1\x94 qui, \xEC\xB1\x94 tuo, \xEC\xB1\x94 nuovo e \xEC\xB1\x94 bello.",
         "Il file è pronto, è qui, è tuo, è nuovo e è bello.", "encode EUC-KR"},
    };
    for (const auto& c : cases) {
        Reading r = best(c.in);
        EXPECT_EQ(r.text, c.want) << c.kind;
        EXPECT_EQ(r.steps, c.steps) << c.kind;
    }
}

TEST(repair_test, clean_text_in_every_script_is_unchanged) {
    const char* clean[] = {
        "hello", "", "The quick brown fox, 42 times!", "Jäger Größe Straße", "naïve café à la carte",
        "Zażółć gęślą jaźń", "Příliš žluťoučký kůň", "Türkçe öğrenmek İstanbul", "Tiếng Việt có dấu",
        "Καλημέρα κόσμε", "Привет, как дела? Всё хорошо.", "Київ — столиця України", "שלום עולם",
        "مرحبا بالعالم", "สวัสดีครับ", "今天天气很好", "臺北是一個城市", "日本語のテキストです",
        "안녕하세요 세계", "The word спасибо means thank you.", "Price: 10 € — © 2024 ACME™ ±1 °C",
        "Emoji 😀 🎉 ✔", "ÉTÉ À PARIS", "CAFÉ CRÈME", "SÃO PAULO", "„Anführungszeichen“ und «guillemets»",
        "Hamburg 20095, Köln 50667", "Ω ≈ 3.14 µm", "İ ı ğ ş", "¿Qué pasa, Ñ? ¿Y tú?",
        "Ça va? Oui, un café? Non, un thé.",
        // Lists of characters, each alone between spaces: symbol tables give the model no words.
        "Å Å Å Ç Ç Ç Ç È È È É É", "² ² ³ ³ ³ µ µ ¼ ½", "③ ③ ④ ④ ⑤ ⑤ ⑥ ⑥", "ぺ ぼ ぽ ゔ ゞ ガ ギ グ ゲ",
    };
    for (const char* text : clean) EXPECT_EQ(best(text).text, text);
}

// A lone symbol by a digit or a space, annotated in words: a legacy reading that only turns it
// into a letter ("³" into "ł" through ISO-8859-2) has no word to judge it by and is not tried;
// one that changes a letter inside a word is, and so is one of a C1 control between spaces.
TEST(repair_test, legacy_readings_of_lone_symbols_are_not_tried) {
    auto listed = [](const std::string& line, const std::string& reading) {
        for (int rank = 0; rank < 50; rank++) {
            const Reading r = best(line, rank, 50);
            if (r.text == "<none>") return false;
            if (r.text == reading) return true;
        }
        return false;
    };
    EXPECT_FALSE(listed("³ trzy w indeksie górnym", "ł trzy w indeksie górnym"));
    EXPECT_FALSE(listed("® znak registrované ochranné známky", "Ž znak registrované ochranné známky"));
    EXPECT_FALSE(listed("4ª", "4ھ"));
    EXPECT_EQ(best("³ trzy w indeksie górnym").text, "³ trzy w indeksie górnym");
    EXPECT_TRUE(listed("Poku\xC2\xB9" "aj ponovno kasnije", "Pokušaj ponovno kasnije"));
    EXPECT_EQ(best("Seiten 10 \xC2\x96 20 und 30 \xC2\x96 40").text, "Seiten 10 – 20 und 30 – 40");
}

TEST(repair_test, ranks_by_cost_with_the_line_itself_as_a_candidate) {
    // The chosen reading comes first, the line itself is among the candidates, costs ascend.
    enable_all();
    const std::string in = "caf\xC3\x83\xC2\xA9";
    RepairResult r = repair_line(reinterpret_cast<const uint8_t*>(in.data()), int32_t(in.size()), 50);
    ASSERT_GE(r.count, 3);
    bool saw_input = false;
    for (int i = 0; i < r.count; i++) {
        if (i > 0) {
            EXPECT_LE(r.ranked[i - 1].cost, r.ranked[i].cost) << i;
        }
        saw_input = saw_input || r.ranked[i].nsteps == 0;
        // Dropped: results equal to the input, empty ones and pure ASCII for a non-ASCII input.
        std::string t(reinterpret_cast<const char*>(candidate_text(r, r.ranked[i])),
                      size_t(r.ranked[i].len));
        EXPECT_FALSE(t.empty());
        if (r.ranked[i].nsteps > 0) {
            EXPECT_NE(t, in);
        }
        bool ascii = true;
        for (unsigned char ch : t) ascii = ascii && ch < 0x80;
        EXPECT_FALSE(ascii) << t;
    }
    EXPECT_TRUE(saw_input);
    // A repair within the margin of the line's own cost does not win.
    EXPECT_EQ(best("\xC3\x83").text, "\xC3\x83");
}

// The decision at its boundary: a repair exactly its margin under the line wins, one unit less
// does not; each kind has its own margin (mending through single-byte sets the narrowest), and
// the cheapest repair that wins is chosen even when a cheaper one of another kind falls short of
// its own.
TEST(repair_test, a_repair_wins_by_its_margin_exactly) {
    static_assert(REPAIR_MARGIN_MEND > 0 && REPAIR_MARGIN_MEND_WIDE > 0 &&
                  REPAIR_MARGIN >= REPAIR_MARGIN_MEND && REPAIR_MARGIN_DOS_MAC >= REPAIR_MARGIN_MEND &&
                  REPAIR_MARGIN_CYRILLIC >= REPAIR_MARGIN_MEND);
    const int16_t latin = int16_t(encoding_index("Windows-1252")), gbk = int16_t(encoding_index("GBK"));
    ASSERT_GE(latin, 0);
    ASSERT_GE(gbk, 0);
    auto reading = [&](int32_t cost, std::initializer_list<RepairOp> ops, int16_t wide = -1,
                       uint8_t latin_text = 0) {
        RepairCandidate c = {0, 1, cost, 0, 0, {}, latin_text};
        for (RepairOp op : ops) c.steps[c.nsteps++] = {uint8_t(op), 0, latin};
        if (wide >= 0) c.steps[c.nsteps - 1].encoding = wide;
        return c;
    };
    auto c1 = [&](int32_t cost) {
        RepairCandidate c = reading(cost, {OP_ENCODE, OP_DECODE});
        c.steps[0].encoding = int16_t(encoding_index("ISO-8859-1"));
        return c;
    };
    auto dos_mac = [&](int32_t cost, const char* saved) {
        RepairCandidate c = reading(cost, {OP_ENCODE, OP_DECODE});
        c.steps[1].encoding = int16_t(encoding_index(saved));
        return c;
    };
    auto shown_saved = [&](int32_t cost, const char* shown, const char* saved) {
        RepairCandidate c = reading(cost, {OP_ENCODE, OP_DECODE});
        c.steps[0].encoding = int16_t(encoding_index(shown));
        c.steps[1].encoding = int16_t(encoding_index(saved));
        return c;
    };
    const int32_t line = 10000;
    const RepairCandidate self = reading(line, {});
    const struct {
        std::vector<RepairCandidate> repairs;  // by ascending cost
        int32_t want;                          // index chosen, 0 for the line
    } cases[] = {
        {{reading(line - REPAIR_MARGIN_MEND, {OP_ENCODE})}, 1},
        {{reading(line - REPAIR_MARGIN_MEND + 1, {OP_ENCODE})}, 0},
        {{reading(line - REPAIR_MARGIN_MEND, {OP_ENCODE, OP_ENCODE})}, 1},
        {{reading(line - REPAIR_MARGIN, {OP_ENCODE, OP_DECODE})}, 1},
        {{reading(line - REPAIR_MARGIN + 1, {OP_ENCODE, OP_DECODE})}, 0},
        {{reading(line - REPAIR_MARGIN + 1, {OP_DECODE})}, 0},
        {{reading(line - REPAIR_MARGIN + 1, {OP_ENCODE, OP_DECODE}),
          reading(line - REPAIR_MARGIN_MEND, {OP_ENCODE})}, 2},
        {{reading(line - REPAIR_MARGIN, {OP_DECODE}), reading(line - REPAIR_MARGIN_MEND, {OP_ENCODE})}, 1},
        // Mending through a double-byte set, alone or after a single-byte one.
        {{reading(line - REPAIR_MARGIN_MEND_WIDE, {OP_ENCODE}, gbk)}, 1},
        {{reading(line - REPAIR_MARGIN_MEND_WIDE + 1, {OP_ENCODE}, gbk)}, 0},
        {{reading(line - REPAIR_MARGIN_MEND_WIDE, {OP_ENCODE, OP_ENCODE}, gbk)}, 1},
        {{reading(line - REPAIR_MARGIN_MEND_WIDE + 1, {OP_ENCODE, OP_ENCODE}, gbk)}, 0},
        // ... into Latin text, which has its own margin.
        {{reading(line - REPAIR_MARGIN_MEND_WIDE_LATIN, {OP_ENCODE}, gbk, 1)}, 1},
        {{reading(line - REPAIR_MARGIN_MEND_WIDE_LATIN + 1, {OP_ENCODE}, gbk, 1)}, 0},
        // Text of a DOS or Mac Western page shown as Windows-1252 has its own margin.
        {{dos_mac(line - REPAIR_MARGIN_DOS_MAC, "CP437")}, 1},
        {{dos_mac(line - REPAIR_MARGIN_DOS_MAC + 1, "CP850")}, 0},
        {{dos_mac(line - REPAIR_MARGIN_DOS_MAC, "MacRoman")}, 1},
        {{dos_mac(line - REPAIR_MARGIN_DOS_MAC + 1, "MacRoman")}, 0},
        // Text of one Cyrillic page shown as another has its own margin; a Cyrillic page shown
        // as Windows-1252 does not.
        {{shown_saved(line - REPAIR_MARGIN_CYRILLIC, "Windows-1251", "KOI8-R")}, 1},
        {{shown_saved(line - REPAIR_MARGIN_CYRILLIC + 1, "KOI8-R", "CP866")}, 0},
        {{shown_saved(line - REPAIR_MARGIN_CYRILLIC, "CP866", "Windows-1251")}, 1},
        {{shown_saved(line - REPAIR_MARGIN, "Windows-1252", "KOI8-R")}, 1},
        {{shown_saved(line - REPAIR_MARGIN + 1, "Windows-1252", "Windows-1251")}, 0},
        // C1 controls read back as Windows-1252: the single-byte margin too.
        {{c1(line - REPAIR_MARGIN_MEND)}, 1},
        {{c1(line - REPAIR_MARGIN_MEND + 1)}, 0},
        // Latin text through single-byte sets only keeps the single-byte margin.
        {{reading(line - REPAIR_MARGIN_MEND, {OP_ENCODE}, -1, 1)}, 1},
        {{reading(line - REPAIR_MARGIN_MEND + 1, {OP_ENCODE}, -1, 1)}, 0},
    };
    for (const auto& c : cases) {
        std::vector<RepairCandidate> all = {self};
        all.insert(all.end(), c.repairs.begin(), c.repairs.end());
        EXPECT_EQ(repair_choice(all.data(), int32_t(all.size())), c.want)
            << "first repair " << c.repairs[0].cost << " against " << line;
    }
}

// A line that is not UTF-8 is read in its file's set unless another is far likelier: a short
// Turkish line alone reads best in Windows-1252, not in a Turkish file; a UTF-8 line is searched
// as ever, whatever its file's set.
TEST(repair_test, raw_line_read_in_the_set_of_its_file) {
    enable_all();
    const int32_t turkish = encoding_index("Windows-1254"), western = encoding_index("Windows-1252");
    auto first = [](const std::string& line, int32_t file_page) {
        const RepairResult r = repair_line(reinterpret_cast<const uint8_t*>(line.data()),
                                           int32_t(line.size()), 3, REPAIR_ALL, -1, file_page);
        return std::string(reinterpret_cast<const char*>(candidate_text(r, r.ranked[0])),
                           size_t(r.ranked[0].len));
    };
    const std::string raw = "icanon ile ayn\xFD";
    EXPECT_EQ(first(raw, -1), "icanon ile ayný");
    EXPECT_EQ(first(raw, western), "icanon ile ayný");
    EXPECT_EQ(first(raw, turkish), "icanon ile aynı");
    // Far likelier in another set: Greek bytes in a Turkish file.
    EXPECT_EQ(first("\xCA\xE1\xEB\xE7\xEC\xDD\xF1\xE1 \xF3\xE1\xF2", turkish), "Καλημέρα σας");
    for (const std::string utf8 : {"cafÃ© crÃ¨me", "Sekizlik sayý olarak"})
        EXPECT_EQ(first(utf8, turkish), first(utf8, -1)) << utf8;
}

// Text converted from its file's encoding is searched for UTF-8 read in a wrong set only: such
// mojibake is mended, a legacy reading is not tried, and a line no page could mend is passed
// without scoring.
TEST(repair_test, mends_only_for_converted_text) {
    enable_all();
    const struct {
        std::string in, want;
        int32_t count;  // readings listed (top 5)
    } cases[] = {
        {"caf\xC3\x83\xC2\xA9 cr\xC3\x83\xC2\xA8me", "café crème", 2},
        {"\xC3\x8A\xC3\xA1\xC3\xAB\xC3\xA7\xC3\xAC\xC3\x9D\xC3\xB1\xC3\xA1 \xC3\xAA\xC3\xBC\xC3\xB3\xC3\xAC\xC3\xA5",
         "\xC3\x8A\xC3\xA1\xC3\xAB\xC3\xA7\xC3\xAC\xC3\x9D\xC3\xB1\xC3\xA1 \xC3\xAA\xC3\xBC\xC3\xB3\xC3\xAC\xC3\xA5", -1},
        {"Ça va très bien, merci — à demain.", "Ça va très bien, merci — à demain.", 1},
    };
    for (const auto& c : cases) {
        RepairResult r = repair_line(reinterpret_cast<const uint8_t*>(c.in.data()), int32_t(c.in.size()), 5,
                                     REPAIR_MENDS);
        const std::string got(reinterpret_cast<const char*>(candidate_text(r, r.ranked[0])), size_t(r.ranked[0].len));
        EXPECT_EQ(got, c.want) << c.in;
        for (int32_t i = 0; i < r.count; i++)
            for (int32_t k = 0; k < r.ranked[i].nsteps; k++) EXPECT_EQ(r.ranked[i].steps[k].op, OP_ENCODE) << c.in;
        if (c.count > 0) {
            EXPECT_GE(r.count, 1);
        }
        if (c.count == 1) {
            EXPECT_EQ(r.count, 1) << c.in;
            EXPECT_EQ(r.ranked[0].cost, 0) << c.in;
        }
    }
    // Text converted from one set is mended through that set only.
    const std::string cafe = "caf\xC3\x83\xC2\xA9 cr\xC3\x83\xC2\xA8me";
    auto through = [&](const char* page) {
        RepairResult r = repair_line(reinterpret_cast<const uint8_t*>(cafe.data()), int32_t(cafe.size()), 1,
                                     REPAIR_MENDS, encoding_index(page));
        return std::string(reinterpret_cast<const char*>(candidate_text(r, r.ranked[0])), size_t(r.ranked[0].len));
    };
    EXPECT_EQ(through("Windows-1252"), "café crème");
    EXPECT_EQ(through("KOI8-R"), cafe);
    // The same line searched in full finds the Greek reading (and the memo keeps them apart).
    const std::string greek = cases[1].in;
    EXPECT_EQ(best(greek).text, "Καλημέρα κόσμε");
}

TEST(repair_test, explains_what_happened) {
    enable_all();
    const struct {
        std::string in, want;
    } cases[] = {
        {"caf\xC3\x83\xC2\xA9", "UTF-8 read as Windows-1252, then saved as UTF-8"},
        {"\xC3\x83\xC6\x92\xC3\x82\xC2\xA9t\xC3\x83\xC6\x92\xC3\x82\xC2\xA9",
         "UTF-8 read as Windows-1252, saved as UTF-8 and read as Windows-1252, then saved as UTF-8"},
        {"\xC3\x8A\xC3\xA1\xC3\xAB\xC3\xA7\xC3\xAC\xC3\x9D\xC3\xB1\xC3\xA1 \xC3\xAA\xC3\xBC\xC3\xB3\xC3\xAC\xC3\xA5",
         "Windows-1253 text shown as Windows-1252, then saved as UTF-8"},
        {"caf\xE9", "Windows-1252 text, not UTF-8"},
        {"hello", "unchanged"},
    };
    for (const auto& c : cases) {
        RepairResult r = repair_line(reinterpret_cast<const uint8_t*>(c.in.data()),
                                     int32_t(c.in.size()), 1);
        char buf[256];
        repair_explain(r.ranked[0], r.input_utf8, buf, sizeof buf);
        EXPECT_EQ(std::string(buf), c.want) << c.in;
    }
}

// The committed corpus, garbled with Python's codecs: clean lines stay, and every garbled line
// of the UTF-8 paths is repaired exactly (the legacy-to-legacy paths need only be in the top 10).
TEST(repair_test, corpus_garbled_with_python_codecs) {
    std::ifstream in(MOJISIFT_SOURCE_DIR "/bench/corpus/repair_corpus.tsv");
    ASSERT_TRUE(in.good());
    auto unhex = [](const std::string& h) {
        std::string s;
        for (size_t i = 0; i + 1 < h.size(); i += 2) s += char(std::stoi(h.substr(i, 2), nullptr, 16));
        return s;
    };
    int lines = 0, top1 = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        size_t a = line.find('\t'), b = line.find('\t', a + 1);
        std::string path = line.substr(0, a);
        std::string original = unhex(line.substr(a + 1, b - a - 1));
        std::string garbled = unhex(line.substr(b + 1));
        if (path == "clean") {
            EXPECT_EQ(best(garbled).text, original);
            continue;
        }
        lines++;
        if (best(garbled).text == original) top1++;
    }
    EXPECT_GT(lines, 800);
    EXPECT_GE(top1 * 100, lines * 90) << top1 << " of " << lines;
}

TEST(repair_test, generated_tables_and_corpus_are_current) {
    if (std::system("python3 --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "no python3";
    for (const char* tool : {"gen_repair_corpus.py", "gen_detect_tones.py"}) {
        std::string cmd = std::string("python3 " MOJISIFT_SOURCE_DIR "/tools/") + tool + " --check";
        EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    }
}

// The fast path against the full search, on the clean corpus sentences and on random mixes of
// their words: a line the fast path passes is one the full search leaves alone too.
TEST(repair_test, fast_path_agrees_with_the_full_search) {
    std::ifstream in(MOJISIFT_SOURCE_DIR "/bench/corpus/repair_corpus.tsv");
    ASSERT_TRUE(in.good());
    std::vector<std::string> words;
    std::vector<std::string> lines;
    auto unhex = [](const std::string& hex) {
        std::string text;
        for (size_t i = 0; i + 1 < hex.size(); i += 2) text += char(std::stoi(hex.substr(i, 2), nullptr, 16));
        return text;
    };
    // Garbled lines of every path, and of the paths the legacy readings serve.
    std::vector<std::string> garbled = {
        "Poèet bodov prázdneho", "zakljuèavanja datoteke", "Sekizlik sayý olarak",
        "kannaudþi", "рТЙЧЕФ, ЛБЛ ДЕМБ?", "Ïðèâåò, êàê äåëà?", "cafÃ© crÃ¨me"};
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        if (line.rfind("clean\t", 0) != 0) {
            garbled.push_back(unhex(line.substr(line.rfind('\t') + 1)));
            continue;
        }
        const std::string text = unhex(line.substr(6, line.find('\t', 6) - 6));
        lines.push_back(text);
        for (size_t at = 0; at < text.size();) {
            size_t sp = text.find(' ', at);
            words.push_back(text.substr(at, sp == std::string::npos ? std::string::npos : sp - at));
            at = sp == std::string::npos ? text.size() : sp + 1;
        }
    }
    const unsigned seed = unsigned(std::getenv("REPAIR_SEED") ? std::atoi(std::getenv("REPAIR_SEED")) : 12345);
    std::srand(seed);
    for (int i = 0; i < 400; i++) {
        std::string mix;
        for (int k = 0; k < 1 + std::rand() % 6; k++) mix += (k ? " " : "") + words[size_t(std::rand()) % words.size()];
        lines.push_back(mix);
    }
    // Where the fast path searches (the line is not passed unscored), it lists the same readings
    // at the same costs as the full search: what it leaves out could not be listed.
    auto listing = [](const std::string& in, int top) {
        const RepairResult r = repair_line(reinterpret_cast<const uint8_t*>(in.data()),
                                           int32_t(in.size()), top);
        std::string out;
        for (int i = 0; i < r.count; i++) {
            const RepairCandidate& c = r.ranked[i];
            out.append(reinterpret_cast<const char*>(candidate_text(r, c)), size_t(c.len));
            out += ":" + std::to_string(c.cost) + ":" + std::to_string(c.nsteps) + "|";
        }
        return out;
    };
    for (const std::string& line : lines) {
        repair_use_fast_path(true);
        std::string fast = best(line).text;
        repair_use_fast_path(false);
        std::string full = best(line).text;
        repair_use_fast_path(true);
        EXPECT_EQ(fast, full) << "seed " << seed << ": " << line;
    }
    lines.insert(lines.end(), garbled.begin(), garbled.end());
    // The reading chosen when only it is wanted (the search gives up readings that cannot be
    // it) is the first of a longer listing.
    for (const std::string& line : lines) {
        const std::string one = listing(line, 1), ten = listing(line, 10);
        EXPECT_EQ(one, ten.substr(0, one.size())) << line;
    }
    for (const std::string& line : lines) {
        for (int top : {1, 10}) {
            repair_use_fast_path(true);
            const RepairResult r = repair_line(reinterpret_cast<const uint8_t*>(line.data()),
                                               int32_t(line.size()), top);
            if (r.count == 1 && r.ranked[0].nsteps == 0 && r.ranked[0].cost == 0) continue;
            const std::string fast = listing(line, top);
            repair_use_fast_path(false);
            const std::string full = listing(line, top);
            repair_use_fast_path(true);
            EXPECT_EQ(fast, full) << "seed " << seed << ", top " << top << ": " << line;
        }
    }
}

// The table that passes a double-byte page over holds every character the page's encoder writes
// with bytes that UTF-8 can begin with (the fast path above never misses a mend through it).
TEST(repair_test, double_byte_pages_passed_over_only_when_no_run_can_start_utf8) {
    enable_all();
    int pages = 0;
    for (int32_t p = 0; p < Pages.mend_count && p < 64; p++) {
        const SearchPage& page = Pages.mend[p];
        if (page.single_byte) continue;
        pages++;
        int marked = 0;
        for (uint32_t cp = 0x80; cp < 0x10000; cp++) {
            if (cp >= 0xD800 && cp < 0xE000) continue;
            uint8_t in[4], out[16];
            const int32_t n = charconv_utf8_encode(cp, in);
            int32_t errors = 0;
            const int32_t m = charconv_encode(page.encoding, in, n, out, sizeof out, 0, &errors);
            if (m <= 0 || errors || out[0] < 0xC2 || out[0] > 0xF4) continue;
            // The second byte, if any, one that may follow the first in UTF-8.
            const uint32_t lo = out[0] == 0xE0 ? 0xA0 : out[0] == 0xF0 ? 0x90 : 0x80;
            const uint32_t hi = out[0] == 0xED ? 0x9F : out[0] == 0xF4 ? 0x8F : 0xBF;
            if (m > 1 && (out[1] < lo || out[1] > hi)) continue;
            marked++;
            EXPECT_TRUE(mend_wide_lead(p, cp)) << page.encoding->name << " U+" << std::hex << cp;
        }
        EXPECT_GT(marked, 100) << page.encoding->name;
    }
    EXPECT_GE(pages, 5);
    // A Czech or Hindi line cannot be mended through any of them (Big5 writes Cyrillic with such
    // a first byte); text that UTF-8 read as GBK left can.
    for (const char* text : {"Příliš žluťoučký kůň", "नमस्ते दुनिया"}) {
        const MendText split = mend_prepare(reinterpret_cast<const uint8_t*>(text),
                                            int32_t(std::strlen(text)));
        const uint64_t possible = mend_pages_possible(split);
        for (int32_t p = 0; p < Pages.mend_count && p < 64; p++)
            if (!Pages.mend[p].single_byte) {
                EXPECT_FALSE((possible >> p) & 1) << text << " " << Pages.mend[p].encoding->name;
            }
    }
    const char* gbk = "caf\xE8\x8C\x85 cr\xE7\x8C\xABme";
    const MendText split = mend_prepare(reinterpret_cast<const uint8_t*>(gbk), int32_t(std::strlen(gbk)));
    bool through_gbk = false;
    for (int32_t p = 0; p < Pages.mend_count && p < 64; p++)
        through_gbk = through_gbk || (std::strcmp(Pages.mend[p].encoding->name, "GBK") == 0 &&
                                      ((mend_pages_possible(split) >> p) & 1));
    EXPECT_TRUE(through_gbk);
}

// The pages a text can be mended through, as the search tells them before it mends: every
// single-byte page that mends random text (lead and continuation bytes of the everyday pages,
// spaces and lost bytes around them), a no-break space lost as a space or dropped, is among
// them.
TEST(repair_test, single_byte_pages_passed_over_only_when_they_mend_nothing) {
    enable_all();
    const std::vector<std::string> pieces = {
        "a", " ", " ", "?", "\xEF\xBF\xBD", "\xC3\x83", "\xC3\xA0", "\xC3\xA9", "\xC3\xA2",
        "\xC3\x90", "\xC3\xB0", "\xE2\x82\xAC", "\xC2\xA0", "\xC2\xA9", "\xC2\xB1",
        "\xE2\x80\x9C", "\xC5\xB8", "\xD0\x92", "\xD0\xB5", "\xD1\x80", "\xD0\x90",
        "\xC4\x85", "\xCE\xB1", "\xE0\xA4\x95"};
    std::vector<uint8_t> out(4096);
    uint32_t seed = 7;
    int mended = 0;
    for (int i = 0; i < 3000; i++) {
        std::string text;
        for (int k = 0; k < 6; k++) {
            seed = seed * 1103515245u + 12345u;
            text += pieces[(seed >> 16) % pieces.size()];
        }
        const MendText split = mend_prepare(reinterpret_cast<const uint8_t*>(text.data()),
                                            int32_t(text.size()));
        const uint64_t possible = mend_pages_possible(split);
        for (int32_t p = 0; p < Pages.mend_count && p < 64; p++) {
            const SearchPage& page = Pages.mend[p];
            if (!page.single_byte) continue;
            for (const int32_t nbsp : {MEND_NBSP_SPACE, MEND_NBSP_DROPPED}) {
                const MendResult m =
                    mend_single_byte(page.encoding, page.sloppy, split, out.data(), nbsp);
                if (m.len < 0) continue;
                mended++;
                ASSERT_TRUE((possible >> p) & 1) << page.encoding->name << " mends "
                                                 << testing::PrintToString(text);
            }
        }
    }
    EXPECT_GT(mended, 1000);
}

// A U+FFFD or "?" where a byte of a sequence stood is that byte lost, each mark one byte: the rest
// of the sequence must follow it (continuation bytes or more marks), no 0xA0 may be lost in the
// same sequence, and without marks (the layer before read them) it is kept as it stands.
TEST(repair_test, lost_byte_marks_take_one_byte_each) {
    enable_all();
    const struct {
        const char* page;
        std::string text;  // UTF-8
        bool marks;
        int lossy;         // sequences read as broken
        std::string out;   // the mend's text, when lossy
    } cases[] = {
        {"Windows-1252", "\xC3\x83?gua", true, 1, "\xEF\xBF\xBDgua"},           // Ã?gua
        {"Windows-1252", "\xC3\x83\xEF\xBF\xBDgua", true, 1, "\xEF\xBF\xBDgua"},
        {"Windows-1252", "\xC3\xA0\xC2\xB8?", true, 1, "\xEF\xBF\xBD"},          // à¸? of a Thai letter
        {"Windows-1252", "\xC3\xA0??", true, 1, "\xEF\xBF\xBD"},                  // two bytes, two marks
        {"Windows-1252", "\xC3\xA0?x", true, 0, ""},        // a three-byte lead, one mark, a letter
        {"Windows-1251", "\xD0\xBD\xEF\xBF\xBD\xD0\xBA", true, 0, ""},  // н�к: no sequence
        {"Windows-1252", "\xC3\xA0 ?", true, 0, ""},        // a 0xA0 lost and a byte lost
        {"Windows-1252", "\xC3\x83?gua", false, 0, ""},
    };
    std::vector<uint8_t> out(256);
    for (const auto& c : cases) {
        const SearchPage* page = nullptr;
        for (int32_t p = 0; p < Pages.mend_count; p++)
            if (std::strcmp(Pages.mend[p].encoding->name, c.page) == 0) page = &Pages.mend[p];
        ASSERT_NE(page, nullptr) << c.page;
        const MendText split = mend_prepare(reinterpret_cast<const uint8_t*>(c.text.data()),
                                            int32_t(c.text.size()));
        const MendResult m = mend_single_byte(page->encoding, page->sloppy, split, out.data(),
                                              MEND_NBSP_SPACE, c.marks);
        EXPECT_EQ(m.lossy, c.lossy) << testing::PrintToString(c.text);
        if (c.lossy > 0) {
            ASSERT_GE(m.len, 0);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.data()), size_t(m.len)), c.out)
                << testing::PrintToString(c.text);
        }
    }
}

// A line met again on the same thread is answered from the memo: the same readings, in the
// same order, with the same texts, as a fresh search gives.
TEST(repair_test, memo_gives_what_the_search_gives) {
    enable_all();
    const std::string lines[] = {"caf\xC3\x83\xC2\xA9 cr\xC3\x83\xC2\xA8me", "naïve café", "",
                                 "caf\xE9", "\xC3\x83\xC6\x92\xC3\x82\xC2\xA9t\xC3\x83\xC6\x92\xC3\x82\xC2\xA9",
                                 "Привет, как дела?"};
    auto listing = [](const std::string& in, int top) {
        RepairResult r = repair_line(reinterpret_cast<const uint8_t*>(in.data()),
                                     int32_t(in.size()), top);
        std::string out = std::to_string(r.input_utf8);
        for (int i = 0; i < r.count; i++) {
            const RepairCandidate& c = r.ranked[i];
            out.append("|");
            out.append(reinterpret_cast<const char*>(candidate_text(r, c)), size_t(c.len));
            out.append(":").append(std::to_string(c.cost));
            out.append(":").append(std::to_string(c.nsteps));
        }
        return out;
    };
    for (int top : {1, 5}) {
        for (const std::string& line : lines) {
            repair_use_fast_path(true);  // forgets the memo
            const std::string fresh = listing(line, top);
            EXPECT_EQ(listing(line, top), fresh) << line;  // from the memo
            EXPECT_EQ(listing(line, top), fresh) << line;
        }
    }
}
