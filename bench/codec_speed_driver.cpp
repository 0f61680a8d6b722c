// Codec throughput against glibc iconv in the same process on the same bytes: every codec kind,
// on text of its own script and on ASCII-heavy text (90% ASCII), decode and encode, printed as a
// Markdown table of MB/s (of UTF-8 text) with the ratio to iconv and to the reference loops, under
// "strict" and under the '?' replacement strategy. The last column says whether the row meets its
// goal: at least iconv's speed on the codec's own script, twice iconv's for the ASCII-compatible
// single-byte sets and the Unicode forms, and 2 GB/s on ASCII-heavy text for UTF-8, UTF-16 and
// the ASCII-compatible single-byte sets.
//
// Usage: codec_speed_driver [MEGABYTES] [ROUNDS] [CODEC]
//   default 1 MB and the median of 7 interleaved rounds (library, iconv, reference, ...); CODEC
//   limits the run to the codecs whose registry name contains it.
#include <iconv.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "charconv.h"
#include "charconv_reference.h"
#include "registry.h"

namespace {

struct codec {
    const char* name;   // registry name
    const char* glibc;  // glibc iconv name, or null when glibc has none
    const char* script; // key of the sample text
};

const codec codecs[] = {
    {"ISO-8859-1", "ISO-8859-1", "french"},    {"Windows-1252", "CP1252", "french"},
    {"Windows-1251", "CP1251", "russian"},     {"KOI8-R", "KOI8-R", "russian"},
    {"ISO-8859-7", "ISO-8859-7", "greek"},     {"CP850", "CP850", "french"},
    {"MacRoman", "MACINTOSH", "french"},       {"CP037", "IBM037", "french"},
    {"UTF-8", "UTF-8", "mixed"},               {"UTF-7", "UTF-7", "mixed"},
    {"UTF-16LE", "UTF-16LE", "mixed"},         {"UTF-16BE", "UTF-16BE", "mixed"},
    {"UTF-16", "UTF-16", "mixed"},             {"UTF-32LE", "UTF-32LE", "mixed"},
    {"UTF-32BE", "UTF-32BE", "mixed"},         {"UTF-32", "UTF-32", "mixed"},
    {"CESU-8", nullptr, "mixed"},
    {"Shift_JIS", "CP932", "japanese"},        {"EUC-JP", "EUC-JP", "japanese"},
    {"ISO-2022-JP", "ISO-2022-JP", "japanese"}, {"GBK", "GBK", "chinese"},
    {"GB18030", "GB18030", "chinese"},         {"Big5", "BIG5", "traditional"},
    {"EUC-KR", "CP949", "korean"},
};

// Every sample character has a code in glibc's table of its codec too (Big5 without the Hong Kong
// characters, so no character whose lowest Big5 pointer lies in that area).
const char* sample(const std::string& script) {
    if (script == "french") return "Le c\u0153ur a ses raisons que la raison ne conna\u00eet point. \u00c0 la fen\u00eatre, l'\u00e9t\u00e9 br\u00fblait les pr\u00e9s; na\u00efve fa\u00e7ade, cr\u00e8me br\u00fbl\u00e9e. ";
    if (script == "russian") return "\u0412 \u0447\u0430\u0449\u0430\u0445 \u044e\u0433\u0430 \u0436\u0438\u043b \u0431\u044b \u0446\u0438\u0442\u0440\u0443\u0441? \u0414\u0430, \u043d\u043e \u0444\u0430\u043b\u044c\u0448\u0438\u0432\u044b\u0439 \u044d\u043a\u0437\u0435\u043c\u043f\u043b\u044f\u0440! ";
    if (script == "greek") return "\u039e\u03b5\u03c3\u03ba\u03b5\u03c0\u03ac\u03b6\u03c9 \u03c4\u03ae\u03bd \u03c8\u03c5\u03c7\u03bf\u03c6\u03b8\u03cc\u03c1\u03b1 \u03b2\u03b4\u03b5\u03bb\u03c5\u03b3\u03bc\u03af\u03b1. ";
    if (script == "japanese") return "\u3044\u308d\u306f\u306b\u307b\u3078\u3068\u3061\u308a\u306c\u308b\u3092\u3001\u6771\u4eac\u90fd\u306e\u5929\u6c17\u306f\u6674\u308c\u3067\u3059\u3002\u30ab\u30bf\u30ab\u30ca\u3068\u6f22\u5b57\u3002";
    if (script == "chinese") return "\u4e2d\u534e\u4eba\u6c11\u5171\u548c\u56fd\u6210\u7acb\u4e8e\u4e00\u4e5d\u56db\u4e5d\u5e74\uff0c\u9996\u90fd\u5317\u4eac\u3002\u6211\u4eec\u5b66\u4e60\u6c49\u5b57\u3002";
    if (script == "traditional") return "\u4e2d\u83ef\u6c11\u570b\u7684\u9996\u5e9c\u662f\u81fa\u5317\uff0c\u6211\u5011\u5b78\u7fd2\u6f22\u5b57\u548c\u6b77\u53f2\u3002";
    if (script == "korean") return "\ub300\ud55c\ubbfc\uad6d\uc758 \uc218\ub3c4\ub294 \uc11c\uc6b8\uc774\ub2e4. \ud55c\uad6d\uc5b4 \ud14d\uc2a4\ud2b8\ub97c \uc77d\uc2b5\ub2c8\ub2e4. ";
    // mixed: several scripts and a character beyond the BMP
    return "Caf\u00e9 \u041c\u043e\u0441\u043a\u0432\u0430 \u6771\u4eac \ud55c\uad6d \u0391\u03b8\u03ae\u03bd\u03b1 \U0001F600 na\u00efve. ";
}

// About `bytes` of UTF-8: the sample repeated, or (ascii_heavy) ASCII prose with one sample
// character in ten.
std::string make_text(const std::string& script, size_t bytes, bool ascii_heavy) {
    const std::string s = sample(script);
    std::string out;
    if (!ascii_heavy) {
        while (out.size() < bytes) out += s;
        return out;
    }
    const std::string prose = "The quick brown fox jumps over the lazy dog; logs, ids 12345 and paths /usr/bin. ";
    std::vector<std::string> chars;  // the sample's non-ASCII characters
    for (size_t i = 0; i < s.size();) {
        size_t n = 1;
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c >= 0xF0) n = 4; else if (c >= 0xE0) n = 3; else if (c >= 0xC0) n = 2;
        if (n > 1) chars.push_back(s.substr(i, n));
        i += n;
    }
    size_t k = 0, p = 0;
    while (out.size() < bytes) {
        for (int j = 0; j < 9; ++j) out += prose[p++ % prose.size()];
        out += chars.empty() ? std::string(1, 'x') : chars[k++ % chars.size()];
    }
    return out;
}

const charconv_encoding* find(const char* name) {
    for (EncodingEntry* e = encodings; e->descriptor.name != nullptr; ++e)
        if (encoding_matches(e, name)) return &e->descriptor;
    return nullptr;
}

using conv = int32_t (*)(const charconv_encoding*, const uint8_t*, int32_t, uint8_t*, int32_t, int32_t, int32_t*);

// CPU seconds of this thread taken by one call of f: on a shared machine the time the thread
// spends waiting for a core is not the codec's.
template <typename F>
double time_it(F f) {
    timespec t0, t1;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t0);
    f();
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t1);
    return static_cast<double>(t1.tv_sec - t0.tv_sec) + static_cast<double>(t1.tv_nsec - t0.tv_nsec) * 1e-9;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

size_t run_iconv(iconv_t cd, const std::string& in, std::vector<char>& out) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char* ip = const_cast<char*>(in.data());
    size_t il = in.size();
    char* op = out.data();
    size_t ol = out.size();
    if (iconv(cd, &ip, &il, &op, &ol) == static_cast<size_t>(-1)) return 0;
    iconv(cd, nullptr, nullptr, &op, &ol);
    return out.size() - ol;
}

bool is_unicode_form(int32_t kind) { return kind >= CHARCONV_UTF8 && kind <= CHARCONV_CESU8; }

bool ascii_compatible_single_byte(const charconv_encoding* e) {
    return e->kind == CHARCONV_SINGLE_BYTE && e->sb_tables != nullptr && e->sb_tables->ascii_decode != 0 &&
           e->sb_tables->ascii_encode != 0;
}

// The goal of one row, and whether it is met ("ok"), missed ("MISS") or cannot be checked.
const char* goal_mark(const charconv_encoding* e, bool heavy, double lib_rate, double ratio) {
    const bool fast_kind = is_unicode_form(e->kind) || ascii_compatible_single_byte(e);
    if (heavy && (e->kind == CHARCONV_UTF8 || ascii_compatible_single_byte(e) ||
                  (e->kind >= CHARCONV_UTF16 && e->kind <= CHARCONV_UTF16LE)) &&
        lib_rate < 2000)
        return "MISS";
    if (ratio < 0) return "n/a";
    return ratio >= (fast_kind ? 2.0 : 1.0) ? "ok" : "MISS";
}

}  // namespace

int main(int argc, char** argv) {
    const double megabytes = argc > 1 ? std::atof(argv[1]) : 1.0;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 7;
    const std::string only = argc > 3 ? argv[3] : "";
    for (EncodingEntry* e = encodings; e->descriptor.name != nullptr; ++e)
        charconv_init_reverse_maps(&e->descriptor, 1);
    std::printf("| codec | text | direction | strategy | library MB/s | iconv MB/s | library / iconv | reference MB/s | library / reference | goal |\n");
    std::printf("|---|---|---|---|---:|---:|---:|---:|---:|---|\n");
    for (const codec& c : codecs) {
        if (std::string(c.name).find(only) == std::string::npos) continue;
        const charconv_encoding* enc = find(c.name);
        if (enc == nullptr) continue;
        for (bool heavy : {false, true}) {
            const std::string raw = make_text(c.script, static_cast<size_t>(megabytes * 1e6), heavy);
            // The text the codec can hold, and its bytes in the codec (encoded with "skip").
            std::vector<uint8_t> buf(raw.size() * 8 + 64);
            int32_t errors = 0;
            const int32_t cap = static_cast<int32_t>(buf.size());
            int32_t n = charconv_encode(enc, reinterpret_cast<const uint8_t*>(raw.data()), static_cast<int32_t>(raw.size()), buf.data(), cap, 6, &errors);
            const std::string coded(reinterpret_cast<char*>(buf.data()), static_cast<size_t>(n));
            n = charconv_decode(enc, buf.data(), n, buf.data() + n, cap - n, 0, &errors);
            const std::string text(reinterpret_cast<char*>(buf.data()) + coded.size(), static_cast<size_t>(n > 0 ? n : 0));
            std::vector<uint8_t> out(text.size() * 8 + 64);
            std::vector<char> iout(out.size());
            const int32_t osize = static_cast<int32_t>(out.size());
            iconv_t to_utf8 = c.glibc ? iconv_open("UTF-8", c.glibc) : reinterpret_cast<iconv_t>(-1);
            iconv_t from_utf8 = c.glibc ? iconv_open(c.glibc, "UTF-8") : reinterpret_cast<iconv_t>(-1);
            for (int dir = 0; dir < 2; ++dir) {
                const bool decode = dir == 0;
                const std::string& in = decode ? coded : text;
                const auto* inp = reinterpret_cast<const uint8_t*>(in.data());
                const int32_t in_len = static_cast<int32_t>(in.size());
                conv lib = decode ? charconv_decode : charconv_encode;
                conv ref = decode ? charconv_ref::charconv_decode : charconv_ref::charconv_encode;
                iconv_t cd = decode ? to_utf8 : from_utf8;
                // "strict", then the '?' replacement (index 2 among the decode strategies, 1
                // among the encode ones); iconv has only its strict mode.
                for (int32_t strategy : {0, decode ? 2 : 1}) {
                    std::vector<double> t_lib, t_iconv, t_ref;
                    int32_t check_lib = 0, check_ref = 0;
                    size_t check_iconv = 0;
                    for (int r = 0; r < rounds; ++r) {
                        t_lib.push_back(time_it([&] { check_lib = lib(enc, inp, in_len, out.data(), osize, strategy, &errors); }));
                        if (cd != reinterpret_cast<iconv_t>(-1))
                            t_iconv.push_back(time_it([&] { check_iconv = run_iconv(cd, in, iout); }));
                        t_ref.push_back(time_it([&] { check_ref = ref(enc, inp, in_len, out.data(), osize, strategy, &errors); }));
                    }
                    if (check_lib != check_ref || check_lib < 0)
                        std::fprintf(stderr, "%s: library %d and reference %d\n", c.name, check_lib, check_ref);
                    const double mb = static_cast<double>(text.size()) / 1e6;
                    const double lib_rate = mb / median(t_lib), ref_rate = mb / median(t_ref);
                    char iconv_col[32] = "n/a", ratio_col[32] = "n/a";
                    double ratio = -1;
                    if (!t_iconv.empty() && check_iconv > 0) {
                        const double iconv_rate = mb / median(t_iconv);
                        ratio = lib_rate / iconv_rate;
                        std::snprintf(iconv_col, sizeof iconv_col, "%.0f", iconv_rate);
                        std::snprintf(ratio_col, sizeof ratio_col, "%.2f", ratio);
                    }
                    std::printf("| %s | %s%s | %s | %s | %.0f | %s | %s | %.0f | %.2f | %s |\n", c.name,
                                heavy ? "90% ASCII, " : "", c.script, decode ? "decode" : "encode",
                                strategy == 0 ? "strict" : "'?'", lib_rate, iconv_col, ratio_col, ref_rate,
                                lib_rate / ref_rate, goal_mark(enc, heavy, lib_rate, ratio));
                    std::fflush(stdout);
                }
            }
            if (to_utf8 != reinterpret_cast<iconv_t>(-1)) iconv_close(to_utf8);
            if (from_utf8 != reinterpret_cast<iconv_t>(-1)) iconv_close(from_utf8);
        }
    }
    return 0;
}
