// Encoding detection: the structural facts and their negatives, and text of many languages
// written by the conversion library in the sets it is met in, short and long.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "registry.h"
#include "repair.h"
#include "repair_detect.h"

namespace {

using Bytes = std::string;

// The loop stops at the registry entry whose name is null. Each test of this file calls this
// first, so any of them can run alone or in any order. The flags are set before repair_setup runs;
// keep that order.
void enable_every_encoding() {
    for (int i = 0; encodings[i].descriptor.name != nullptr; i++) encodings[i].enabled = 1;
    repair_setup();
}

// Gives a pointer into the global registry, not a copy, and null when no entry matches. If several
// entries match a name, the first one is taken.
const charconv_encoding* find(const char* name) {
    for (int i = 0; encodings[i].descriptor.name != nullptr; i++)
        if (encoding_matches(&encodings[i], name)) return &encodings[i].descriptor;
    return nullptr;
}

// Turns a UTF-8 text of the cases into the bytes the detector is given. A name missing from the
// registry and a failed conversion both come back as a short ASCII message in place of the bytes.
Bytes encode(const std::string& utf8, const char* name) {
    const charconv_encoding* e = find(name);
    if (e == nullptr) return "no such encoding";
    // Four bytes per input byte cover the widest case, ASCII written as UTF-32: the 16 bytes of
    // "just ASCII text\n" become 64 and the buffer holds 80. The extra 16 also keep the buffer
    // from being empty for an empty text.
    std::vector<uint8_t> out(utf8.size() * 4 + 16);
    int32_t errors = 0;
    int32_t n = charconv_encode(e, reinterpret_cast<const uint8_t*>(utf8.data()),
                                int32_t(utf8.size()), out.data(), int32_t(out.size()), 0, &errors);
    // One counted error is enough to reject the result, even when n is a valid length, so bytes
    // with lost characters are not passed on.
    if (n < 0 || errors) return "cannot encode";
    return Bytes(out.begin(), out.begin() + n);
}

// The bytes read in an encoding, or a marker that cannot equal any text of the cases.
std::string decode(const Bytes& bytes, const charconv_encoding* e) {
    std::vector<uint8_t> out(bytes.size() * 4 + 16);
    int32_t errors = 0;
    int32_t n = charconv_decode(e, reinterpret_cast<const uint8_t*>(bytes.data()),
                                int32_t(bytes.size()), out.data(), int32_t(out.size()), 0, &errors);
    if (n < 0 || errors) return "\x01 unreadable";
    return std::string(out.begin(), out.begin() + n);
}

// Asks for up to eight guesses and cuts the vector to the count returned, so an empty vector means
// that the detector made no guess.
std::vector<DetectGuess> detect(const Bytes& bytes) {
    std::vector<DetectGuess> g(8);
    int32_t k = detect_encodings(reinterpret_cast<const uint8_t*>(bytes.data()),
                                 int32_t(bytes.size()), g.data(), int32_t(g.size()));
    g.resize(size_t(k));
    return g;
}

// A guess holds an index into the registry, not a pointer or a name.
const char* name_of(const DetectGuess& g) { return encodings[g.encoding].descriptor.name; }

// The text is UTF-8 as written in the source; the encoding is a name that find looks up.
struct TextCase {
    const char* text;
    const char* encoding;
};

// Each text written in its set. A guess is right when it reads the bytes back as the text (CP437
// and CP850 read German alike; Windows-1252 is the answer for Latin-1 text without 0x80..0x9F).
const TextCase text_cases[] = {
    {"Türkçe yazılmış bir metin, şu ağaçların gölgesinde okunur.", "Windows-1254"},
    {"Yarın sabah erken kalkıp işe gideceğim.", "ISO-8859-9"},
    {"한국어로 쓴 글은 이렇게 읽힙니다. 오늘은 날씨가 좋습니다.", "EUC-KR"},
    {"Někdo musí přečíst tuto zprávu, že ano?", "Windows-1250"},
    {"Někdo musí přečíst tuto zprávu, že ano?", "ISO-8859-2"},
    {"Zażółć gęślą jaźń, powiedział ktoś.", "Windows-1250"},
    {"Le garçon a mangé une crème brûlée à côté de la fenêtre.", "Windows-1252"},
    {"Съешь же ещё этих мягких французских булок, да выпей чаю.", "Windows-1251"},
    {"Съешь же ещё этих мягких французских булок, да выпей чаю.", "KOI8-R"},
    {"Съешь же ещё этих мягких французских булок, да выпей чаю.", "CP866"},
    {"Съешь же ещё этих мягких французских булок.", "ISO-8859-5"},
    {"我们今天去公园散步，天气非常好。", "GBK"},
    {"我們今天去公園散步，天氣非常好。", "Big5"},
    {"今日は良い天気ですね。散歩に行きましょう。", "Shift_JIS"},
    {"今日は良い天気ですね。散歩に行きましょう。", "EUC-JP"},
    {"今日は良い天気ですね。散歩に行きましょう。", "ISO-2022-JP"},
    {"Die Größe der Häuser überrascht uns täglich.", "CP437"},
    {"Die Größe der Häuser überrascht uns täglich.", "CP850"},
    {"Voilà où le café était, près de l'église.", "MacRoman"},
    {"Η γρήγορη καφέ αλεπού πηδά πάνω από τον σκύλο.", "Windows-1253"},
    {"ภาษาไทยเป็นภาษาที่สวยงามมาก", "TIS-620"},
    {"זהו טקסט קצר בעברית לבדיקה.", "Windows-1255"},
    {"هذا نص قصير باللغة العربية للتجربة.", "Windows-1256"},
    {"Šis tekstas parašytas lietuviškai.", "Windows-1257"},
    {"Le café", "UTF-8"},
    {"Größe über Äpfel", "UTF-8"},
    {"Hello there, a short English line.", "UTF-16LE"},
    {"Съешь же ещё этих мягких булок.", "UTF-16BE"},
    {"我们今天去公园散步天气非常好", "UTF-16LE"},
    {"我们今天去公园散步天气非常好", "UTF-16BE"},
    {"Größe über Äpfel", "UTF-32LE"},
    {"Größe über Äpfel", "UTF-32BE"},
};

TEST(repair_detect_test, reads_text_back_in_its_set) {
    enable_every_encoding();
    for (const TextCase& c : text_cases) {
        // Short as written, and long: the same text as lines filling 20 KB, judged on a sample.
        for (int repeat : {1, 400}) {
            Bytes one = encode(c.text, c.encoding);
            // The line end has to be written in the same set: it takes two bytes in UTF-16 and
            // four in UTF-32, and a bare 0x0A would shift every code unit after it.
            Bytes line_end = encode("\n", c.encoding);
            Bytes bytes;
            for (int i = 0; i < repeat; i++) bytes += one + (repeat > 1 ? line_end : "");
            // Only the single line of ISO-2022-JP reaches the detector; its repeated form is built
            // and then passed over.
            if (repeat > 1 && std::strcmp(c.encoding, "ISO-2022-JP") == 0) continue;
            std::vector<DetectGuess> g = detect(bytes);
            // An assertion that ends the test, because g[0] is read just below.
            ASSERT_FALSE(g.empty()) << c.text << " in " << c.encoding;
            // The wanted text is decoded from the same bytes rather than taken from the case,
            // since the long form holds 400 lines and their line ends.
            const std::string want = decode(bytes, find(c.encoding));
            EXPECT_EQ(decode(bytes, &encodings[g[0].encoding].descriptor), want)
                << c.text << " in " << c.encoding << " x" << repeat << " guessed " << name_of(g[0]);
            // The guesses must come cheapest first; equal costs are allowed, and a single guess
            // has nothing to compare.
            for (size_t i = 1; i < g.size(); i++) EXPECT_LE(g[i - 1].cost, g[i].cost);
        }
    }
}

// The bytes are a string with its own length, because several cases contain zero bytes that would
// end a C string early.
struct FactCase {
    const char* label;
    Bytes bytes;
    const char* first;  // null: no guess at all
};

TEST(repair_detect_test, structural_facts_decide) {
    enable_every_encoding();
    // The literal is split because a hex escape takes in every hex digit that follows, and "e" is
    // one.
    const Bytes latin = "Gr\xF6\xDF" "e";  // Windows-1252 bytes, not UTF-8
    // Some cases set two facts against each other. The UTF-8 mark stands before bytes that are not
    // UTF-8, and the mark still decides. The UTF-32LE mark FF FE 00 00 begins with the UTF-16LE
    // mark FF FE, so the longer one has to be recognised. The explicit length 4 keeps the zeros of
    // the UTF-32 marks.
    const FactCase cases[] = {
        {"empty", "", nullptr},
        {"zero bytes only", Bytes(40, '\0'), nullptr},
        {"pure ASCII", "plain text, nothing else\n", "ASCII"},
        {"ASCII with a lone escape", "colour \x1b[1mbold\x1b[0m\n", "ASCII"},
        {"ISO-2022-JP escapes", encode("日本語のテキスト", "ISO-2022-JP"), "ISO-2022-JP"},
        {"UTF-8 byte order mark over Latin-1 bytes", "\xEF\xBB\xBF" + latin, "UTF-8"},
        {"UTF-16LE byte order mark", "\xFF\xFE" + encode("Größe", "UTF-16LE"), "UTF-16LE"},
        {"UTF-16BE byte order mark", "\xFE\xFF" + encode("Größe", "UTF-16BE"), "UTF-16BE"},
        {"UTF-32LE byte order mark", Bytes("\xFF\xFE\0\0", 4) + encode("Größe", "UTF-32LE"),
         "UTF-32LE"},
        {"UTF-32BE byte order mark", Bytes("\0\0\xFE\xFF", 4) + encode("Größe", "UTF-32BE"),
         "UTF-32BE"},
        {"ASCII as UTF-16LE", encode("just ASCII text\n", "UTF-16LE"), "UTF-16LE"},
        {"ASCII as UTF-16BE", encode("just ASCII text\n", "UTF-16BE"), "UTF-16BE"},
        {"ASCII as UTF-32LE", encode("just ASCII text\n", "UTF-32LE"), "UTF-32LE"},
        {"well-formed UTF-8", "na\xC3\xAFve r\xC3\xA9sum\xC3\xA9", "UTF-8"},
    };
    for (const FactCase& c : cases) {
        std::vector<DetectGuess> g = detect(c.bytes);
        if (c.first == nullptr) {
            EXPECT_TRUE(g.empty()) << c.label << ": " << (g.empty() ? "" : name_of(g[0]));
            continue;
        }
        ASSERT_FALSE(g.empty()) << c.label;
        EXPECT_STREQ(name_of(g[0]), c.first) << c.label;
        // A structural fact must give exactly 1000, while the Western texts below only have to
        // exceed 500.
        EXPECT_EQ(g[0].confidence, 1000) << c.label;
    }
}

// Sets that read high bytes as ASCII letters or punctuation (ATASCII, the Mac Arabic and Hebrew
// pages) must not win on Western text, and the answer is sure of itself.
TEST(repair_detect_test, exotic_sets_do_not_win_on_western_text) {
    enable_every_encoding();
    const char* western[] = {"Le café était très bon, même froid.", "Über die Brücke gehen wir.",
                             "¿Dónde está la estación?", "Ça coûte 5 € à l'entrée."};
    for (const char* text : western) {
        std::vector<DetectGuess> g = detect(encode(text, "Windows-1252"));
        ASSERT_FALSE(g.empty()) << text;
        // Compares the name, which is stricter than reading the text back: ISO-8859-1 reads the
        // first of these texts identically, yet would fail here.
        EXPECT_STREQ(name_of(g[0]), "Windows-1252") << text;
        EXPECT_GT(g[0].confidence, 500) << text;
    }
}

}  // namespace
