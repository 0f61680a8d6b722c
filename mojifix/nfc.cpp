// Unicode normalisation form C over generated tables: decomposition, canonical ordering and
// composition, run only on the stretches of a line that hold a character that may change.
#include <cstring>

#include "charconv.h"
#include "text_fixes.h"
#include "text_tables.h"

namespace {

constexpr uint32_t S_BASE = 0xAC00, L_BASE = 0x1100, V_BASE = 0x1161, T_BASE = 0x11A7;
constexpr uint32_t L_COUNT = 19, V_COUNT = 21, T_COUNT = 28, N_COUNT = V_COUNT * T_COUNT;
constexpr uint32_t S_COUNT = L_COUNT * N_COUNT;

// A stretch longer than this (a base with dozens of marks) is copied as it is.
constexpr int32_t STRETCH_MAX = 256;

bool needs_check(uint32_t cp) {
    if (cp < 0x300) return false;
    int32_t lo = 0, hi = nfc_check_range_count;
    while (lo < hi) {
        int32_t mid = (lo + hi) / 2;
        if (cp < nfc_check_ranges[mid].lo) hi = mid;
        else if (cp > nfc_check_ranges[mid].hi) lo = mid + 1;
        else return true;
    }
    return false;
}

uint8_t combining_class(uint32_t cp) {
    if (cp < 0x300) return 0;
    int32_t lo = 0, hi = nfc_combining_count;
    while (lo < hi) {
        int32_t mid = (lo + hi) / 2;
        if (nfc_combining[mid].cp == cp) return nfc_combining[mid].ccc;
        if (nfc_combining[mid].cp < cp) lo = mid + 1;
        else hi = mid;
    }
    return 0;
}

// Appends the full canonical decomposition of cp; returns false when it does not fit.
bool decompose(uint32_t cp, uint32_t* buf, int32_t* n) {
    if (cp >= S_BASE && cp < S_BASE + S_COUNT) {
        uint32_t s = cp - S_BASE;
        if (*n + 3 > STRETCH_MAX) return false;
        buf[(*n)++] = L_BASE + s / N_COUNT;
        buf[(*n)++] = V_BASE + (s % N_COUNT) / T_COUNT;
        if (s % T_COUNT != 0) buf[(*n)++] = T_BASE + s % T_COUNT;
        return true;
    }
    int32_t lo = 0, hi = nfc_decomposition_count;
    while (lo < hi) {
        int32_t mid = (lo + hi) / 2;
        const NfcDecomposition& d = nfc_decompositions[mid];
        if (d.cp == cp) {
            if (*n + d.len > STRETCH_MAX) return false;
            for (int32_t k = 0; k < d.len; k++) buf[(*n)++] = nfc_decomposition_pool[d.offset + k];
            return true;
        }
        if (d.cp < cp) lo = mid + 1;
        else hi = mid;
    }
    if (*n + 1 > STRETCH_MAX) return false;
    buf[(*n)++] = cp;
    return true;
}

// NFC of the code points buf[0, n) in place; returns the new count.
int32_t normalize(uint32_t* buf, int32_t n) {
    uint8_t ccc[STRETCH_MAX];
    for (int32_t i = 0; i < n; i++) ccc[i] = combining_class(buf[i]);
    // Canonical ordering: a stable sort of each run of marks by class.
    for (int32_t i = 1; i < n; i++) {
        for (int32_t j = i; j > 0 && ccc[j] != 0 && ccc[j - 1] > ccc[j]; j--) {
            uint32_t c = buf[j];
            buf[j] = buf[j - 1];
            buf[j - 1] = c;
            uint8_t k = ccc[j];
            ccc[j] = ccc[j - 1];
            ccc[j - 1] = k;
        }
    }
    // Composition: each character joins the last starter unless a character between them of
    // the same or a higher class (or a starter) blocks it.
    int32_t starter = -1;
    int32_t out = 0;
    int32_t last_class = -1;
    for (int32_t i = 0; i < n; i++) {
        uint32_t c = buf[i];
        uint8_t cc = ccc[i];
        if (starter >= 0) {
            bool blocked = last_class != -1 && (last_class == 0 || last_class >= cc);
            uint32_t composite = blocked ? 0 : nfc_compose(buf[starter], c);
            if (composite != 0) {
                buf[starter] = composite;
                continue;
            }
        }
        if (cc == 0) {
            starter = out;
            last_class = -1;
        } else {
            last_class = cc;
        }
        buf[out] = c;
        ccc[out] = cc;
        out++;
    }
    return out;
}

}  // namespace

uint32_t nfc_compose(uint32_t first, uint32_t second) {
    if (first >= L_BASE && first < L_BASE + L_COUNT && second >= V_BASE &&
        second < V_BASE + V_COUNT)
        return S_BASE + ((first - L_BASE) * V_COUNT + (second - V_BASE)) * T_COUNT;
    if (first >= S_BASE && first < S_BASE + S_COUNT && (first - S_BASE) % T_COUNT == 0 &&
        second > T_BASE && second < T_BASE + T_COUNT)
        return first + (second - T_BASE);
    int32_t lo = 0, hi = nfc_composition_count;
    while (lo < hi) {
        int32_t mid = (lo + hi) / 2;
        const NfcComposition& m = nfc_compositions[mid];
        if (m.first == first && m.second == second) return m.composite;
        if (m.first < first || (m.first == first && m.second < second)) lo = mid + 1;
        else hi = mid;
    }
    return 0;
}

int32_t fix_nfc(const uint8_t* in, int32_t len, uint8_t* out) {
    if (!charconv_is_valid_utf8(in, len)) {
        std::memcpy(out, in, size_t(len));
        return len;
    }
    int32_t k = 0;
    int32_t i = 0;
    while (i < len) {
        // A stretch runs from a character that needs no check up to the next such character;
        // only stretches holding one that does are normalised.
        int32_t start = i;
        int32_t n;
        uint32_t cp = charconv_utf8_decode(in + i, len - i, &n);
        bool work = needs_check(cp);
        i += n;
        while (i < len) {
            uint32_t next = charconv_utf8_decode(in + i, len - i, &n);
            if (!needs_check(next)) break;
            work = true;
            i += n;
        }
        if (!work) {
            std::memcpy(out + k, in + start, size_t(i - start));
            k += i - start;
            continue;
        }
        uint32_t buf[STRETCH_MAX];
        int32_t count = 0;
        bool fits = true;
        for (int32_t j = start; j < i && fits; j += n)
            fits = decompose(charconv_utf8_decode(in + j, len - j, &n), buf, &count);
        if (!fits) {
            std::memcpy(out + k, in + start, size_t(i - start));
            k += i - start;
            continue;
        }
        count = normalize(buf, count);
        for (int32_t j = 0; j < count; j++) k += charconv_utf8_encode(buf[j], out + k);
    }
    return k;
}
