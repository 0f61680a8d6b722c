// Writing text back into the page it was misread in and reading the bytes as UTF-8.
#include "mend.h"

#include <cstring>

#include "utf8_inline.h"

// The page's two-table lookup when it belongs to the page's own table and map, else null.
static inline const charconv_sb_tables* lookup_tables(const charconv_encoding* page) {
    const charconv_sb_tables* t = page->sb_tables;
    return t != nullptr && t->to_unicode == page->to_unicode && t->reverse_map == page->reverse_map
               ? t
               : nullptr;
}

// The page's byte for cp (not ASCII), or -1; `tables` as lookup_tables gives them.
static inline int32_t page_byte(const charconv_encoding* page, const charconv_sb_tables* tables,
                                bool sloppy, uint32_t cp) {
    int32_t b = tables != nullptr ? charconv_sb_lookup(tables, cp) : charconv_sb_encode_byte(page, cp);
    if (b < 0 && sloppy && cp <= 0x9F && page->to_unicode[cp] == 0xFFFD) b = int32_t(cp);
    return b;
}

namespace {
// One character of the text in the page being tried: its code point and page byte.
struct Unit {
    uint32_t cp;
    int32_t byte;
};
// The units of the ASCII characters of the text last split stand as they are for every page:
// they are written once, by mend_prepare.
thread_local Unit* Units = nullptr;
thread_local int32_t UnitsCap = 0;
thread_local MendChar* Chars = nullptr;
thread_local int32_t CharsCap = 0;
thread_local int32_t* High = nullptr;
thread_local int32_t HighCap = 0;

template <typename T>
T* room_for(T*& array, int32_t& cap, int32_t n) {
    if (n > cap) {
        delete[] array;
        cap = n < 256 ? 256 : n;
        array = new T[size_t(cap)];
    }
    return array;
}
}  // namespace

MendText mend_prepare(const uint8_t* text, int32_t len) {
    MendChar* c = room_for(Chars, CharsCap, len);
    Unit* u = room_for(Units, UnitsCap, len);
    int32_t* high = room_for(High, HighCap, len);
    int32_t n = 0, h = 0;
    for (int32_t i = 0; i < len;) {
        if (text[i] < 0x80) {
            c[n] = {i, 1, text[i]};
            u[n++] = {text[i], text[i]};
            i++;
            continue;
        }
        int32_t used = 1;
        const uint32_t cp = utf8_decode_fast(text + i, len - i, &used);
        high[h++] = n;
        c[n++] = {i, used, cp};
        i += used;
    }
    return {text, len, c, n, high, h};
}

// Reads the UTF-8 sequence starting at unit i whose lead byte is lead; on success returns the
// code point and sets *next to the unit after it.
static uint32_t take_sequence(const Unit* u, int32_t n, int32_t i, int32_t nbsp, bool marks,
                              int32_t* next, int32_t* lost, int32_t* lossy) {
    const uint32_t lead = uint32_t(u[i].byte);
    const int32_t need = lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
    uint32_t cont[3];
    int32_t lost_here = 0;  // counted once the sequence is taken
    int32_t j = i + 1;
    for (int32_t k = 0; k < need; k++, j++) {
        // A 0xA0 of U+00A0 or "à" dropped at the end of the line (trailing white space trimmed).
        const bool at_end = j >= n;
        if (at_end && !(nbsp == MEND_NBSP_DROPPED && need == 1 && (lead == 0xC2 || lead == 0xC3)))
            return 0xFFFFFFFFu;
        int32_t b = at_end ? -1 : u[j].byte;
        if (at_end) {
            j--;
            lost_here++;
            cont[k] = 0xA0 & 0x3F;
            continue;
        }
        if (marks && (u[j].cp == 0xFFFD || u[j].cp == '?')) {
            // A byte lost as U+FFFD or as "?" (a page's undefined byte, 0x81 of "Á" or "с" in
            // Windows-1252): the character is gone, and one U+FFFD stands for it; the bytes of
            // the sequence after it go with it, each a continuation byte or lost too. Each lost
            // byte leaves its own mark, so a three-byte lead, one mark and then a letter are no
            // sequence (a letter beside the U+FFFD a mend left in the layer before looks so); nor
            // is one that lost a 0xA0 as well. A "?" that is a question mark is safe: the U+FFFD
            // of such a reading costs as much as a control character.
            if (lost_here > 0) return 0xFFFFFFFFu;
            for (j++, k++; k < need; k++, j++)
                if (j >= n || !((u[j].byte >= 0x80 && u[j].byte <= 0xBF) || u[j].cp == 0xFFFD ||
                                u[j].cp == '?'))
                    return 0xFFFFFFFFu;
            ++*lossy;
            *next = j;
            return 0xFFFD;
        }
        if (b < 0x80 || b > 0xBF) {
            // A 0xA0 byte lost on the way (Windows-1252 shows it as a no-break space): turned
            // into a plain space (taken for it), anywhere in the sequence; or, the 0xA0 of U+00A0
            // or "à", dropped before the ASCII or the next sequence that followed (which stays).
            if (nbsp == MEND_NBSP_NONE) return 0xFFFFFFFFu;
            if (nbsp == MEND_NBSP_SPACE && u[j].cp != ' ') return 0xFFFFFFFFu;
            if (nbsp == MEND_NBSP_DROPPED) {
                if (need != 1 || (lead != 0xC2 && lead != 0xC3) ||
                    (u[j].cp >= 0x80 && (b < 0xC2 || b > 0xF4)))
                    return 0xFFFFFFFFu;
                j--;
            }
            b = 0xA0;
            lost_here++;
        }
        cont[k] = uint32_t(b) & 0x3F;
    }
    uint32_t cp;
    if (need == 1) {
        cp = (lead & 0x1F) << 6 | cont[0];
    } else if (need == 2) {
        cp = (lead & 0x0F) << 12 | cont[0] << 6 | cont[1];
        if (cp < 0x800) return 0xFFFFFFFFu;
        if (cp >= 0xD800 && cp <= 0xDBFF) {
            // CESU-8: a high surrogate's three bytes, then the low surrogate's.
            if (j + 2 >= n || u[j].byte != 0xED) return 0xFFFFFFFFu;
            int32_t b1 = u[j + 1].byte, b2 = u[j + 2].byte;
            if (b1 < 0xB0 || b1 > 0xBF || b2 < 0x80 || b2 > 0xBF) return 0xFFFFFFFFu;
            uint32_t low = 0xD000 | (uint32_t(b1) & 0x3F) << 6 | (uint32_t(b2) & 0x3F);
            cp = 0x10000 + ((cp - 0xD800) << 10) + (low - 0xDC00);
            j += 3;
        } else if (cp >= 0xDC00 && cp <= 0xDFFF) {
            return 0xFFFFFFFFu;
        }
    } else {
        cp = (lead & 0x07) << 18 | cont[0] << 12 | cont[1] << 6 | cont[2];
        if (cp < 0x10000 || cp > 0x10FFFF) return 0xFFFFFFFFu;
    }
    *lost += lost_here;
    *next = j;
    return cp;
}

MendResult mend_single_byte(const charconv_encoding* page, bool sloppy, const MendText& t,
                            uint8_t* out, int32_t nbsp, bool marks) {
    MendResult r = {-1, 0, 0, 0, 0, 0};
    const int32_t n = t.count;
    Unit* u = Units;  // the ASCII units were written by mend_prepare
    const charconv_sb_tables* tables = lookup_tables(page);
    bool any_lead = false;
    for (int32_t k = 0; k < t.high_count; k++) {
        const int32_t i = t.high[k];
        const uint32_t cp = t.chars[i].cp;
        const int32_t b = cp == 0xFFFFFFFFu ? -1 : page_byte(page, tables, sloppy, cp);
        any_lead = any_lead || (b >= 0xC2 && b <= 0xF4);
        u[i] = {cp, b};
    }
    if (!any_lead) return r;
    // "Â" or "Ã" (0xC2, 0xC3) before ASCII, before another lead byte or at the end: its 0xA0
    // may have been dropped.
    for (int32_t k = 0; k < t.high_count && !r.drop_chance; k++) {
        const int32_t i = t.high[k];
        if ((u[i].cp == 0xC2 || u[i].cp == 0xC3) && u[i].byte == int32_t(u[i].cp) &&
            (i + 1 == n || u[i + 1].byte < 0x80 || (u[i + 1].byte >= 0xC2 && u[i + 1].byte <= 0xF4)))
            r.drop_chance = 1;
    }
    if (page->to_unicode[0xA0] != 0xA0) nbsp = MEND_NBSP_NONE;
    // Only a character that is not ASCII can start a sequence. The text between sequences taken
    // is copied as it stands, a stretch at a time.
    int32_t o = 0, copy_from = 0, done = 0;  // done: the first character not yet passed
    for (int32_t k = 0; k < t.high_count; k++) {
        const int32_t i = t.high[k];
        if (i < done) continue;
        if (u[i].byte >= 0xC2 && u[i].byte <= 0xF4) {
            int32_t next = 0;
            uint32_t cp = take_sequence(u, n, i, nbsp, marks, &next, &r.lost_nbsp, &r.lossy);
            if (cp != 0xFFFFFFFFu) {
                const int32_t at = t.chars[i].at;
                std::memcpy(out + o, t.text + copy_from, size_t(at - copy_from));
                o += at - copy_from;
                o += charconv_utf8_encode(cp, out + o);
                copy_from = next < n ? t.chars[next].at : t.len;
                r.repaired++;
                done = next;
                continue;
            }
        }
        r.kept++;
        done = i + 1;
    }
    std::memcpy(out + o, t.text + copy_from, size_t(t.len - copy_from));
    o += t.len - copy_from;
    if (r.repaired > 0) r.len = o;
    return r;
}

MendResult mend_runs(const charconv_encoding* page, const uint8_t* text, int32_t len, uint8_t* out,
                     uint8_t* scratch, int32_t scratch_size) {
    MendResult r = {-1, 0, 0, 0, 0, 0};
    int32_t o = 0;
    for (int32_t i = 0; i < len;) {
        if (text[i] < 0x80) {
            out[o++] = text[i++];
            continue;
        }
        int32_t end = i;
        int32_t chars = 0;
        while (end < len && text[end] >= 0x80) {
            end++;
            if ((text[end - 1] & 0xC0) != 0x80) chars++;
        }
        // UTF-8 starts with a lead byte: when the run's first character is not written as one,
        // the run cannot be UTF-8, and the rest of it need not be written.
        int32_t first = 1;
        while (i + first < end && (text[i + first] & 0xC0) == 0x80) first++;
        int32_t errors = 0;
        int32_t m = charconv_encode(page, text + i, first, scratch, scratch_size, 0, &errors);
        const bool lead = m > 0 && !errors && scratch[0] >= 0xC2 && scratch[0] <= 0xF4;
        if (lead) m = charconv_encode(page, text + i, end - i, scratch, scratch_size, 0, &errors);
        if (lead && m > 0 && !errors && m <= end - i && charconv_is_valid_utf8(scratch, m)) {
            std::memcpy(out + o, scratch, size_t(m));
            o += m;
            r.repaired++;
        } else {
            std::memcpy(out + o, text + i, size_t(end - i));
            o += end - i;
            r.kept += chars;
        }
        i = end;
    }
    if (r.repaired > 0) r.len = o;
    return r;
}

int32_t decode_single_byte(const charconv_encoding* page, bool sloppy, const uint8_t* in,
                           int32_t len, uint8_t* out) {
    int32_t o = 0;
    for (int32_t i = 0; i < len; i++) {
        uint32_t cp = page->to_unicode[in[i]];
        if (cp < 0x80) {
            out[o++] = uint8_t(cp);
            continue;
        }
        if (cp == 0xFFFD) {
            if (!(sloppy && in[i] >= 0x80 && in[i] <= 0x9F)) return -1;
            cp = in[i];
        }
        o += charconv_utf8_encode(cp, out + o);
    }
    return o;
}

int32_t encode_single_byte(const charconv_encoding* page, bool sloppy, const uint8_t* text,
                           int32_t len, uint8_t* out) {
    const charconv_sb_tables* tables = lookup_tables(page);
    int32_t o = 0;
    for (int32_t i = 0; i < len;) {
        int32_t used = 1;
        uint32_t cp = text[i];
        if (cp >= 0x80) cp = charconv_utf8_decode(text + i, len - i, &used);
        const int32_t b = cp < 0x80          ? int32_t(cp)
                          : cp == 0xFFFFFFFFu ? -1
                                              : page_byte(page, tables, sloppy, cp);
        if (b < 0) return -1;
        out[o++] = uint8_t(b);
        i += used;
    }
    return o;
}
