// Choosing the encodings of the repair search and preparing their tables.
#include "search_setup.h"

#include <cstring>

#include "codepages.h"
#include "accident_priors.h"
#include "registry.h"

SearchPages Pages;

// Byte b reads as U+00b for every ASCII byte.
static bool ascii_superset(const charconv_encoding& d) {
    for (uint32_t b = 0; b < 0x80; b++)
        if (d.to_unicode[b] != b) return false;
    return true;
}

static bool east_asian(int32_t kind) {
    return kind == CHARCONV_SHIFT_JIS || kind == CHARCONV_EUC_JP || kind == CHARCONV_GBK ||
           kind == CHARCONV_GB18030 || kind == CHARCONV_BIG5 || kind == CHARCONV_EUC_KR;
}

void search_pages_setup() {
    std::memset(&Pages, 0, sizeof Pages);
    for (int32_t i = 0; encodings[i].descriptor.name != nullptr; i++) {
        EncodingEntry& e = encodings[i];
        if (i < 256) Pages.accident[i] = accident_prior(&e.descriptor);
        if (!e.enabled) continue;
        charconv_encoding& d = e.descriptor;
        // The code pages' maps and lookup tables come prebuilt; any other set's are built.
        if (d.kind == CHARCONV_SINGLE_BYTE && !attach_codepage_encoder(&d))
            charconv_init_reverse_maps(&d, 1);
        SearchPage p = {int16_t(i), uint8_t(d.kind == CHARCONV_SINGLE_BYTE),
                        uint8_t(std::strncmp(d.name, "Windows-125", 11) == 0), accident_prior(&d),
                        &d};
        if (d.kind != CHARCONV_UTF8) Pages.decode[Pages.decode_count++] = p;
        bool mendable = (p.single_byte && ascii_superset(d)) || east_asian(d.kind);
        if (mendable) Pages.mend[Pages.mend_count++] = p;
        if (mendable && p.accident <= 900) Pages.legacy[Pages.legacy_count++] = p;
    }
}
