// The single-byte sets' lookup tables between their builder and the two codecs.
#pragma once

#include "charconv.h"

// Builds encoding->sb_tables from its table and its (collapsed) reverse map; leaves it null when
// there is no map, a value lies above U+FFFF, or the allocation fails.
void build_sb_tables(charconv_encoding* encoding);

// The descriptor's lookup tables when they still belong to its table (decode) or to its table
// and map (encode), else null: a copy of a descriptor with another table or map walks those.
const charconv_sb_tables* sb_tables_for_decode(const charconv_encoding* encoding);
const charconv_sb_tables* sb_tables_for_encode(const charconv_encoding* encoding);
