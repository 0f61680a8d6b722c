// The GBK encoder (also used for GB2312): ASCII, then the GBK / GB18030 two-byte area.
#include "cjk_encode_internal.h"
#include "tables/cjk_tables.h"

namespace {

int32_t gbk_code(uint32_t c, uint8_t* bytes) {
    if (c < 0x80) {
        bytes[0] = static_cast<uint8_t>(c);
        return 1;
    }
    // The whole two-byte area, so GB2312 output may hold codes outside the GB2312 rows.
    const int32_t p = cjk_direct_pointer(gb18030_encode_block, gb18030_encode_cells, gb18030_encode, c);
    return p < 0 ? 0 : gbk_two_byte(p, bytes);
}

}  // namespace

int32_t encode_gbk(const uint8_t* in, int32_t in_len, uint8_t* out, int32_t out_size,
                   int32_t strategy, int32_t* errors) {
    return cjk_encode_walk(in, in_len, out, out_size, strategy, errors,
                           [](uint32_t c, uint8_t* bytes) { return gbk_code(c, bytes); });
}
