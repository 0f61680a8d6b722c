// Encoding detection over a whole sample: every clean reading scored per 100 characters.
#include "repair_detect.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "repair.h"
#include "text_model.h"
#include "mend.h"
#include "registry.h"
#include "search_setup.h"

static int32_t characters(const uint8_t* s, int32_t n) {
    int32_t c = 0;
    for (int32_t i = 0; i < n; i++) c += (s[i] & 0xC0) != 0x80;
    return c;
}

// The text's cost under its best model, in hundredths of a bit per 100 characters.
static int32_t per_hundred(const uint8_t* text, int32_t n) {
    int32_t chars = characters(text, n);
    if (chars == 0) return 0;
    static thread_local std::vector<uint16_t> symbols;
    symbols.resize(size_t(n) + 2);
    int32_t count = text_model_symbols(text, n, symbols.data());
    int64_t cost = text_model_best(symbols.data(), count, TEXT_MODEL_UNBOUNDED).cost;
    return int32_t(cost * 100 * 100 / TEXT_MODEL_UNIT / chars);
}

int32_t detect_encodings(const uint8_t* bytes, int32_t len, DetectGuess* out, int32_t max) {
    std::vector<DetectGuess> all;
    std::vector<uint8_t> text(size_t(len) * 4 + 16);
    bool ascii = std::all_of(bytes, bytes + len, [](uint8_t b) { return b < 0x80; });
    for (int32_t i = 0; encodings[i].descriptor.name != nullptr; i++) {
        const EncodingEntry& e = encodings[i];
        if (!e.enabled) continue;
        if (e.descriptor.kind == CHARCONV_UTF8) {
            if (charconv_is_valid_utf8(bytes, len))
                all.push_back({int16_t(i), per_hundred(bytes, len) + Pages.accident[i]});
        }
    }
    for (int32_t p = 0; p < Pages.decode_count; p++) {
        const SearchPage& page = Pages.decode[p];
        int32_t n;
        if (page.single_byte) {
            n = decode_single_byte(page.encoding, page.sloppy, bytes, len, text.data());
        } else {
            int32_t errors = 0;
            n = charconv_decode(page.encoding, bytes, len, text.data(), int32_t(text.size()), 0,
                                &errors);
            if (errors) n = -1;
        }
        if (n < 0 || (n == 0 && len > 0)) continue;
        // Pure ASCII reads the same in every ASCII superset: the plainest name is the answer.
        int32_t cost = per_hundred(text.data(), n) + Pages.accident[page.index];
        if (ascii && page.encoding->kind == CHARCONV_SINGLE_BYTE &&
            std::string_view(page.encoding->name) == "ASCII")
            cost = 0;
        all.push_back({page.index, cost});
    }
    std::stable_sort(all.begin(), all.end(),
                     [](const DetectGuess& a, const DetectGuess& b) { return a.cost < b.cost; });
    int32_t k = std::min<int32_t>(max, int32_t(all.size()));
    std::copy(all.begin(), all.begin() + k, out);
    return k;
}
