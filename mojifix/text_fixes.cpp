// The text fixes other than NFC: character references, escapes, ligatures, widths, quotes,
// controls and line breaks.
#include "text_fixes.h"

#include <cstring>

#include "charconv.h"
#include "text_tables.h"

namespace {

// The character at in[i]: its code point and length, or 0xFFFFFFFF with length 1 for a byte that
// does not begin a well-formed sequence.
inline uint32_t next_char(const uint8_t* in, int32_t len, int32_t i, int32_t* n) {
    if (in[i] < 0x80) {
        *n = 1;
        return in[i];
    }
    uint32_t cp = charconv_utf8_decode(in + i, len - i, n);
    if (cp == 0xFFFFFFFFu) *n = 1;
    return cp;
}

inline int32_t put_char(uint32_t cp, uint8_t* out) { return charconv_utf8_encode(cp, out); }

inline int32_t copy(const uint8_t* in, int32_t n, uint8_t* out) {
    std::memcpy(out, in, size_t(n));
    return n;
}

// A named reference's text, or null.
const char* entity_text(const uint8_t* name, int32_t n) {
    int32_t lo = 0, hi = html_entity_count;
    while (lo < hi) {
        int32_t mid = (lo + hi) / 2;
        const char* key = html_entities[mid].name;
        int c = std::strncmp(key, reinterpret_cast<const char*>(name), size_t(n));
        if (c == 0 && key[n] != '\0') c = 1;
        if (c == 0) return html_entities[mid].text;
        if (c < 0) lo = mid + 1;
        else hi = mid;
    }
    return nullptr;
}

// A numeric reference's code point as HTML reads it: the C1 range as Windows-1252 (where that
// page defines the byte), NUL, surrogates and values past U+10FFFF as U+FFFD.
uint32_t numeric_reference(uint32_t v) {
    if (v >= 0x80 && v <= 0x9F) {
        uint32_t w = charconv::windows_1252_to_unicode[v];
        return w != 0xFFFD && w != 0 ? w : v;
    }
    if (v == 0 || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) return 0xFFFD;
    return v;
}

int digit_value(uint8_t c, int base) {
    if (c >= '0' && c <= '9') return c - '0';
    if (base == 16 && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (base == 16 && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The reference at in[i] ('&'): writes its text and returns the bytes it took, or 0.
int32_t reference_at(const uint8_t* in, int32_t len, int32_t i, uint8_t* out, int32_t* written) {
    int32_t j = i + 1;
    if (j < len && in[j] == '#') {
        j++;
        int base = 10;
        if (j < len && (in[j] == 'x' || in[j] == 'X')) {
            base = 16;
            j++;
        }
        uint32_t v = 0;
        int32_t digits = 0;
        for (; j < len && digit_value(in[j], base) >= 0; j++, digits++)
            if (v <= 0x10FFFF) v = v * uint32_t(base) + uint32_t(digit_value(in[j], base));
        if (digits == 0 || j >= len || in[j] != ';') return 0;
        *written = put_char(numeric_reference(v), out);
        return j + 1 - i;
    }
    int32_t start = j;
    while (j < len && j - start < 40 &&
           ((in[j] >= 'a' && in[j] <= 'z') || (in[j] >= 'A' && in[j] <= 'Z') ||
            (in[j] >= '0' && in[j] <= '9')))
        j++;
    if (j == start || j >= len || in[j] != ';') return 0;
    const char* text = entity_text(in + start, j - start);
    if (text == nullptr) return 0;
    *written = copy(reinterpret_cast<const uint8_t*>(text), int32_t(std::strlen(text)), out);
    return j + 1 - i;
}

// The length of the escape sequence at in[i] (ESC), or 0 when none begins there.
int32_t escape_at(const uint8_t* in, int32_t len, int32_t i) {
    if (i + 1 >= len) return 0;
    uint8_t kind = in[i + 1];
    int32_t j = i + 2;
    if (kind == '[') {  // CSI: parameters and intermediates, then a final byte 0x40..0x7E
        while (j < len && in[j] >= 0x20 && in[j] <= 0x3F) j++;
        return j < len && in[j] >= 0x40 && in[j] <= 0x7E ? j + 1 - i : 0;
    }
    if (kind == ']' || kind == 'P' || kind == '_' || kind == '^') {
        // OSC and the other strings: up to BEL or ESC '\'.
        for (; j < len; j++) {
            if (in[j] == 0x07) return j + 1 - i;
            if (in[j] == 0x1B && j + 1 < len && in[j + 1] == '\\') return j + 2 - i;
        }
        return 0;
    }
    if (kind >= 0x20 && kind <= 0x2F) {  // intermediates, then a final byte (charset choice)
        while (j < len && in[j] >= 0x20 && in[j] <= 0x2F) j++;
        return j < len && in[j] >= 0x30 && in[j] <= 0x7E ? j + 1 - i : 0;
    }
    if (kind >= 0x30 && kind <= 0x7E) return 2;  // two-byte sequences (ESC 7, ESC c, ...)
    return 0;
}

template <typename T>
const T* find_cp(const T* table, int32_t count, uint32_t cp) {
    int32_t lo = 0, hi = count;
    while (lo < hi) {
        int32_t mid = (lo + hi) / 2;
        if (table[mid].cp == cp) return &table[mid];
        if (table[mid].cp < cp) lo = mid + 1;
        else hi = mid;
    }
    return nullptr;
}

bool is_single_quote(uint32_t cp) {
    return cp == 0x2018 || cp == 0x2019 || cp == 0x201A || cp == 0x201B || cp == 0x2032;
}
bool is_double_quote(uint32_t cp) {
    return cp == 0x201C || cp == 0x201D || cp == 0x201E || cp == 0x201F || cp == 0x2033;
}
bool is_stray_control(uint32_t cp) {
    return (cp < 0x20 && cp != '\t' && cp != '\r' && cp != '\n') || cp == 0x7F ||
           (cp >= 0x80 && cp <= 0x9F) || cp == 0xFEFF;
}

}  // namespace

int32_t fix_entities(const uint8_t* in, int32_t len, uint8_t* out) {
    int32_t k = 0;
    for (int32_t i = 0; i < len;) {
        const void* amp = std::memchr(in + i, '&', size_t(len - i));
        int32_t stop = amp != nullptr ? int32_t(static_cast<const uint8_t*>(amp) - in) : len;
        k += copy(in + i, stop - i, out + k);
        i = stop;
        if (i >= len) break;
        int32_t written = 0;
        int32_t took = reference_at(in, len, i, out + k, &written);
        if (took > 0) {
            k += written;
            i += took;
        } else {
            out[k++] = in[i++];
        }
    }
    return k;
}

int32_t fix_escapes(const uint8_t* in, int32_t len, uint8_t* out) {
    int32_t k = 0;
    for (int32_t i = 0; i < len;) {
        int32_t n;
        uint32_t cp = next_char(in, len, i, &n);
        int32_t skip = cp == 0x1B ? escape_at(in, len, i) : 0;
        if (cp == 0x9B) {  // the C1 form of CSI
            int32_t j = i + n;
            while (j < len && in[j] >= 0x20 && in[j] <= 0x3F) j++;
            if (j < len && in[j] >= 0x40 && in[j] <= 0x7E) skip = j + 1 - i;
        }
        if (skip > 0) {
            i += skip;
        } else {
            k += copy(in + i, n, out + k);
            i += n;
        }
    }
    return k;
}

int32_t fix_ligatures(const uint8_t* in, int32_t len, uint8_t* out) {
    int32_t k = 0;
    for (int32_t i = 0; i < len;) {
        int32_t n;
        uint32_t cp = next_char(in, len, i, &n);
        const Ligature* l = cp >= 0x80 ? find_cp(ligatures, ligature_count, cp) : nullptr;
        if (l != nullptr)
            k += copy(reinterpret_cast<const uint8_t*>(l->letters), int32_t(std::strlen(l->letters)),
                      out + k);
        else
            k += copy(in + i, n, out + k);
        i += n;
    }
    return k;
}

int32_t fix_width(const uint8_t* in, int32_t len, uint8_t* out) {
    int32_t k = 0;
    uint32_t last = 0;   // the last character written, and where it begins
    int32_t last_at = 0;
    for (int32_t i = 0; i < len;) {
        int32_t n;
        uint32_t cp = next_char(in, len, i, &n);
        const WidthForm* w = cp >= 0x3000 ? find_cp(width_forms, width_form_count, cp) : nullptr;
        uint32_t target = w != nullptr ? w->target : cp;
        // A halfwidth sound mark is a combining one in full width: "ｶﾞ" becomes "ガ".
        uint32_t composite =
            w != nullptr && (target == 0x3099 || target == 0x309A) ? nfc_compose(last, target) : 0;
        if (composite != 0) {
            k = last_at;
            target = composite;
        }
        last_at = k;
        if (w != nullptr || composite != 0) k += put_char(target, out + k);
        else k += copy(in + i, n, out + k);
        last = cp == 0xFFFFFFFFu ? 0 : target;
        i += n;
    }
    return k;
}

int32_t fix_quotes(const uint8_t* in, int32_t len, uint8_t* out) {
    int32_t k = 0;
    for (int32_t i = 0; i < len;) {
        int32_t n;
        uint32_t cp = next_char(in, len, i, &n);
        if (is_single_quote(cp)) out[k++] = '\'';
        else if (is_double_quote(cp)) out[k++] = '"';
        else k += copy(in + i, n, out + k);
        i += n;
    }
    return k;
}

int32_t fix_controls(const uint8_t* in, int32_t len, uint8_t* out) {
    int32_t k = 0;
    for (int32_t i = 0; i < len;) {
        int32_t n;
        uint32_t cp = next_char(in, len, i, &n);
        if (!is_stray_control(cp)) k += copy(in + i, n, out + k);
        i += n;
    }
    return k;
}

int32_t fix_line_breaks(const uint8_t* in, int32_t len, uint8_t* out) {
    int32_t k = 0;
    for (int32_t i = 0; i < len;) {
        int32_t n;
        uint32_t cp = next_char(in, len, i, &n);
        if (cp == '\r' && i + 1 < len && in[i + 1] == '\n') {
            out[k++] = '\n';
            n = 2;
        } else if (cp == '\r' || cp == 0x85 || cp == 0x2028 || cp == 0x2029) {
            out[k++] = '\n';
        } else {
            k += copy(in + i, n, out + k);
        }
        i += n;
    }
    return k;
}

bool text_fix_needed(const uint8_t* in, int32_t len, int32_t fixes) {
    // Every pass but these two changes only non-ASCII characters or ASCII controls.
    uint8_t any_high = 0;
    bool control = false, amp = false;
    for (int32_t i = 0; i < len; i++) {
        any_high |= in[i];
        control |= in[i] < 0x20 || in[i] == 0x7F;
        amp |= in[i] == '&';
    }
    if (any_high & 0x80) return true;
    if ((fixes & TEXT_FIX_ENTITIES) && amp) return true;
    return control && (fixes & (TEXT_FIX_ESCAPES | TEXT_FIX_CONTROLS | TEXT_FIX_LINE_BREAKS));
}
