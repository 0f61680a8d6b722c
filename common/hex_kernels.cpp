// Hex digits and the $HEX[...] test of the field encoders: scalar, SSE2, SSSE3 and AVX2 kernels.
#include "hex_kernels.h"

#include <cstring>

#if defined(__SSE2__) && (defined(__x86_64__) || defined(__i386__))
#define HEX_X86 1
#include <immintrin.h>
#endif

// ---- Scalar ----------------------------------------------------------------------------------

// The two digits of every byte value, so a byte costs one load.
struct DigitPairs {
    uint8_t pair[256][2];
};
static constexpr DigitPairs make_digit_pairs() {
    DigitPairs t{};
    const char* digits = "0123456789abcdef";
    for (int b = 0; b < 256; b++) {
        t.pair[b][0] = uint8_t(digits[b >> 4]);
        t.pair[b][1] = uint8_t(digits[b & 15]);
    }
    return t;
}
static constexpr DigitPairs Digit_pairs = make_digit_pairs();

static void digits_scalar(uint8_t* p, const uint8_t* bytes, int32_t n) {
    for (int32_t i = 0; i < n; i++) std::memcpy(p + 2 * i, Digit_pairs.pair[bytes[i]], 2);
}

static bool notation_scalar(const uint8_t* bytes, int32_t n) {
    for (int32_t i = 0; i < n; i++)
        if (bytes[i] < 0x20 || bytes[i] > 0x7E || bytes[i] == ':') return true;
    return false;
}

// A data line from the notation test's answer and a digits kernel: every kernel set's form for
// fields too long for its register-sized cases.
template <void (*Digits)(uint8_t*, const uint8_t*, int32_t)>
static int32_t line_from(uint8_t* p, const uint8_t* bytes, int32_t len, bool notation) {
    if (len <= 0) {
        p[0] = '\n';
        return 1;
    }
    if (!notation) {
        std::memcpy(p, bytes, size_t(len));
        p[len] = '\n';
        return len + 1;
    }
    std::memcpy(p, "$HEX[", 5);
    Digits(p + 5, bytes, len);
    p[5 + 2 * len] = ']';
    p[6 + 2 * len] = '\n';
    return 2 * len + 7;
}

static int32_t line_scalar(uint8_t* p, const uint8_t* bytes, int32_t len) {
    return line_from<digits_scalar>(p, bytes, len, notation_scalar(bytes, len));
}

// "$HEX[" before the len bytes' digits at p + 5, "]" and a line feed after them.
static inline int32_t frame_notation(uint8_t* p, int32_t len) {
    std::memcpy(p, "$HEX[", 5);
    p[5 + 2 * len] = ']';
    p[6 + 2 * len] = '\n';
    return 2 * len + 7;
}

#if HEX_X86
// ---- 128-bit kernels (SSE2, SSSE3) -------------------------------------------------------------
// Fields are read and written whole-register at a time without touching a byte outside them:
// a field that is not a multiple of the register is covered by a last register that overlaps
// the one before, and its digits are written over the same digits again.

#define HEX_SSSE3 __attribute__((target("ssse3")))
#define HEX_AVX2 __attribute__((target("avx2")))
// A kernel with its helpers inlined into it, so they take on its instruction set.
#define HEX_KERNEL __attribute__((flatten))
// The loops for long fields, kept out of the kernels for short ones so those take no stack frame.
#define HEX_LONG __attribute__((noinline))

static inline __m128i load16(const uint8_t* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
static inline void store16(uint8_t* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// 0xFF in each lane whose byte may stand as it is (0x20..0x7E, not a colon). One added to every
// byte takes 0x7F..0xFE to the negative bytes and 0xFF to 0, so one signed comparison with 0x20
// leaves out all of the others but the colon.
static inline __m128i plain_lanes(__m128i v) {
    const __m128i up = _mm_add_epi8(v, _mm_set1_epi8(1));
    return _mm_andnot_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8(':')),
                            _mm_cmpgt_epi8(up, _mm_set1_epi8(0x20)));
}
static inline bool all_set(__m128i mask) { return _mm_movemask_epi8(mask) == 0xFFFF; }
static inline bool all_plain(__m128i v) { return all_set(plain_lanes(v)); }

// A field of 1..15 bytes in one register, read without passing its end: 8..15 bytes as their
// first and last eight, 4..7 as their first and last four (lanes 0..7), 1..3 as their first,
// middle and last byte (lanes 0..2). *lanes gets the mask of the lanes in use.
static inline __m128i load_short(const uint8_t* b, int32_t n, int* lanes) {
    if (n >= 8) {
        uint64_t x, y;
        std::memcpy(&x, b, 8);
        std::memcpy(&y, b + n - 8, 8);
        *lanes = 0xFFFF;
        return _mm_set_epi64x(int64_t(y), int64_t(x));
    }
    if (n >= 4) {
        uint32_t x, y;
        std::memcpy(&x, b, 4);
        std::memcpy(&y, b + n - 4, 4);
        *lanes = 0xFF;
        return _mm_unpacklo_epi32(_mm_cvtsi32_si128(int(x)), _mm_cvtsi32_si128(int(y)));
    }
    *lanes = 0x7;
    return _mm_cvtsi32_si128(int(b[0] | b[n >> 1] << 8 | b[n - 1] << 16));
}

// The bytes of a field of 1..15 bytes copied the way load_short reads them.
static inline void copy_short(uint8_t* p, const uint8_t* b, int32_t n) {
    if (n >= 8) {
        uint64_t x, y;
        std::memcpy(&x, b, 8);
        std::memcpy(&y, b + n - 8, 8);
        std::memcpy(p, &x, 8);
        std::memcpy(p + n - 8, &y, 8);
    } else if (n >= 4) {
        uint32_t x, y;
        std::memcpy(&x, b, 4);
        std::memcpy(&y, b + n - 4, 4);
        std::memcpy(p, &x, 4);
        std::memcpy(p + n - 4, &y, 4);
    } else {
        const uint8_t first = b[0], middle = b[n >> 1], last = b[n - 1];
        p[0] = first;
        p[n >> 1] = middle;
        p[n - 1] = last;
    }
}

// Writes the digits of a field of 1..15 bytes loaded by load_short, given the digits of its
// register's lanes 0..7 (x) and 8..15 (y).
static inline void store_short_digits(uint8_t* p, int32_t n, __m128i x, __m128i y) {
    if (n >= 8) {
        store16(p, x);
        store16(p + 2 * n - 16, y);
    } else if (n >= 4) {
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p), x);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(p + 2 * n - 8), _mm_unpackhi_epi64(x, x));
    } else {
        uint8_t d[8];
        _mm_storel_epi64(reinterpret_cast<__m128i*>(d), x);
        std::memcpy(p, d, 2);
        std::memcpy(p + 2 * (n >> 1), d + 2, 2);
        std::memcpy(p + 2 * (n - 1), d + 4, 2);
    }
}

// Digits of sixteen bytes by arithmetic: '0' + nibble, plus 39 above 9 to reach 'a'. x gets the
// digits of bytes 0..7, y those of bytes 8..15.
struct Sse2Digits {
    static inline __m128i chars(__m128i nibbles) {
        const __m128i above9 = _mm_cmpgt_epi8(nibbles, _mm_set1_epi8(9));
        return _mm_add_epi8(_mm_add_epi8(nibbles, _mm_set1_epi8('0')),
                            _mm_and_si128(above9, _mm_set1_epi8('a' - '0' - 10)));
    }
    static inline void of16(__m128i v, __m128i* x, __m128i* y) {
        const __m128i low4 = _mm_set1_epi8(0x0F);
        const __m128i hi = _mm_and_si128(_mm_srli_epi16(v, 4), low4), lo = _mm_and_si128(v, low4);
        *x = chars(_mm_unpacklo_epi8(hi, lo));
        *y = chars(_mm_unpackhi_epi8(hi, lo));
    }
};

// Digits of sixteen bytes by a byte shuffle from the digit table.
struct Ssse3Digits {
    HEX_SSSE3 static inline void of16(__m128i v, __m128i* x, __m128i* y) {
        const __m128i table = _mm_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a',
                                            'b', 'c', 'd', 'e', 'f');
        const __m128i low4 = _mm_set1_epi8(0x0F);
        const __m128i hi = _mm_shuffle_epi8(table, _mm_and_si128(_mm_srli_epi16(v, 4), low4));
        const __m128i lo = _mm_shuffle_epi8(table, _mm_and_si128(v, low4));
        *x = _mm_unpacklo_epi8(hi, lo);
        *y = _mm_unpackhi_epi8(hi, lo);
    }
};

template <class D>
static inline void digits128(uint8_t* p, const uint8_t* bytes, int32_t n) {
    __m128i x, y;
    if (n >= 16) {
        int32_t i = 0;
        for (; i + 16 <= n; i += 16) {
            D::of16(load16(bytes + i), &x, &y);
            store16(p + 2 * i, x);
            store16(p + 2 * i + 16, y);
        }
        if (i < n) {
            D::of16(load16(bytes + n - 16), &x, &y);
            store16(p + 2 * n - 32, x);
            store16(p + 2 * n - 16, y);
        }
        return;
    }
    if (n <= 0) return;
    int lanes;
    D::of16(load_short(bytes, n, &lanes), &x, &y);
    store_short_digits(p, n, x, y);
}

static inline bool notation128(const uint8_t* bytes, int32_t n) {
    if (n >= 16) {
        int32_t i = 0;
        for (; i + 16 <= n; i += 16)
            if (!all_plain(load16(bytes + i))) return true;
        return i < n && !all_plain(load16(bytes + n - 16));
    }
    if (n <= 0) return false;
    int lanes;
    return (_mm_movemask_epi8(plain_lanes(load_short(bytes, n, &lanes))) & lanes) != lanes;
}

// A data line of at most 32 bytes from registers alone; longer ones take Long.
template <class D, int32_t (*Long)(uint8_t*, const uint8_t*, int32_t)>
static inline int32_t line128(uint8_t* p, const uint8_t* bytes, int32_t len) {
    if (len > 32) return Long(p, bytes, len);
    __m128i x, y;
    if (len >= 16) {
        const __m128i a = load16(bytes), c = load16(bytes + len - 16);
        if (all_set(_mm_and_si128(plain_lanes(a), plain_lanes(c)))) {
            store16(p, a);
            store16(p + len - 16, c);
            p[len] = '\n';
            return len + 1;
        }
        D::of16(a, &x, &y);
        store16(p + 5, x);
        store16(p + 5 + 16, y);
        D::of16(c, &x, &y);
        store16(p + 5 + 2 * len - 32, x);
        store16(p + 5 + 2 * len - 16, y);
        return frame_notation(p, len);
    }
    if (len <= 0) {
        p[0] = '\n';
        return 1;
    }
    int lanes;
    const __m128i v = load_short(bytes, len, &lanes);
    if ((_mm_movemask_epi8(plain_lanes(v)) & lanes) == lanes) {
        copy_short(p, bytes, len);
        p[len] = '\n';
        return len + 1;
    }
    D::of16(v, &x, &y);
    store_short_digits(p + 5, len, x, y);
    return frame_notation(p, len);
}

static void digits_sse2(uint8_t* p, const uint8_t* bytes, int32_t n) {
    digits128<Sse2Digits>(p, bytes, n);
}
static bool notation_sse2(const uint8_t* bytes, int32_t n) { return notation128(bytes, n); }
HEX_LONG static int32_t long_line_sse2(uint8_t* p, const uint8_t* bytes, int32_t len) {
    return line_from<digits_sse2>(p, bytes, len, notation128(bytes, len));
}
static int32_t line_sse2(uint8_t* p, const uint8_t* bytes, int32_t len) {
    return line128<Sse2Digits, long_line_sse2>(p, bytes, len);
}

HEX_SSSE3 HEX_KERNEL static void digits_ssse3(uint8_t* p, const uint8_t* bytes, int32_t n) {
    digits128<Ssse3Digits>(p, bytes, n);
}
HEX_SSSE3 HEX_KERNEL HEX_LONG static int32_t long_line_ssse3(uint8_t* p, const uint8_t* bytes,
                                                              int32_t len) {
    return line_from<digits128<Ssse3Digits>>(p, bytes, len, notation128(bytes, len));
}
HEX_SSSE3 HEX_KERNEL static int32_t line_ssse3(uint8_t* p, const uint8_t* bytes, int32_t len) {
    return line128<Ssse3Digits, long_line_ssse3>(p, bytes, len);
}

// ---- AVX2 -------------------------------------------------------------------------------------

HEX_AVX2 static inline __m256i load32(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
HEX_AVX2 static inline void store32(uint8_t* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

HEX_AVX2 static inline __m256i plain_lanes256(__m256i v) {
    const __m256i up = _mm256_add_epi8(v, _mm256_set1_epi8(1));
    return _mm256_andnot_si256(_mm256_cmpeq_epi8(v, _mm256_set1_epi8(':')),
                               _mm256_cmpgt_epi8(up, _mm256_set1_epi8(0x20)));
}
HEX_AVX2 static inline bool all_set256(__m256i mask) { return _mm256_movemask_epi8(mask) == -1; }
HEX_AVX2 static inline bool all_plain256(__m256i v) { return all_set256(plain_lanes256(v)); }

// Digits of 32 bytes: x those of bytes 0..15, y those of bytes 16..31. The quarters are put in
// the order 0, 2, 1, 3 first, so that the in-lane interleave leaves each half's digits whole.
HEX_AVX2 static inline void of32(__m256i v, __m256i* x, __m256i* y) {
    const __m256i table = _mm256_setr_epi8('0', '1', '2', '3', '4', '5', '6', '7', '8', '9', 'a',
                                           'b', 'c', 'd', 'e', 'f', '0', '1', '2', '3', '4', '5',
                                           '6', '7', '8', '9', 'a', 'b', 'c', 'd', 'e', 'f');
    const __m256i low4 = _mm256_set1_epi8(0x0F);
    v = _mm256_permute4x64_epi64(v, 0xD8);
    const __m256i hi = _mm256_shuffle_epi8(table, _mm256_and_si256(_mm256_srli_epi16(v, 4), low4));
    const __m256i lo = _mm256_shuffle_epi8(table, _mm256_and_si256(v, low4));
    *x = _mm256_unpacklo_epi8(hi, lo);
    *y = _mm256_unpackhi_epi8(hi, lo);
}

// Two sixteen-byte registers as one: a in bytes 0..15, c in 16..31.
HEX_AVX2 static inline __m256i pair(__m128i a, __m128i c) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(a), c, 1);
}

HEX_AVX2 HEX_KERNEL static void digits_avx2(uint8_t* p, const uint8_t* bytes, int32_t n) {
    __m256i x, y;
    if (n >= 32) {
        int32_t i = 0;
        for (; i + 32 <= n; i += 32) {
            of32(load32(bytes + i), &x, &y);
            store32(p + 2 * i, x);
            store32(p + 2 * i + 32, y);
        }
        if (i < n) {
            of32(load32(bytes + n - 32), &x, &y);
            store32(p + 2 * n - 64, x);
            store32(p + 2 * n - 32, y);
        }
        return;
    }
    if (n >= 16) {
        // The first and the last sixteen bytes.
        of32(pair(load16(bytes), load16(bytes + n - 16)), &x, &y);
        store32(p, x);
        store32(p + 2 * n - 32, y);
        return;
    }
    digits128<Ssse3Digits>(p, bytes, n);
}

HEX_AVX2 HEX_KERNEL static bool notation_avx2(const uint8_t* bytes, int32_t n) {
    if (n >= 32) {
        int32_t i = 0;
        for (; i + 32 <= n; i += 32)
            if (!all_plain256(load32(bytes + i))) return true;
        return i < n && !all_plain256(load32(bytes + n - 32));
    }
    return notation128(bytes, n);
}

HEX_AVX2 HEX_KERNEL HEX_LONG static int32_t long_line_avx2(uint8_t* p, const uint8_t* bytes,
                                                            int32_t len) {
    return line_from<digits_avx2>(p, bytes, len, notation_avx2(bytes, len));
}

// A data line of at most 128 bytes from registers alone.
HEX_AVX2 HEX_KERNEL static int32_t line_avx2(uint8_t* p, const uint8_t* bytes, int32_t len) {
    if (len > 128) return long_line_avx2(p, bytes, len);
    __m256i x, y;
    if (len > 64) {
        // The first and the last 64 bytes.
        const __m256i a0 = load32(bytes), a1 = load32(bytes + 32);
        const __m256i c0 = load32(bytes + len - 64), c1 = load32(bytes + len - 32);
        const __m256i plain_a = _mm256_and_si256(plain_lanes256(a0), plain_lanes256(a1));
        const __m256i plain_c = _mm256_and_si256(plain_lanes256(c0), plain_lanes256(c1));
        if (all_set256(_mm256_and_si256(plain_a, plain_c))) {
            store32(p, a0);
            store32(p + 32, a1);
            store32(p + len - 64, c0);
            store32(p + len - 32, c1);
            p[len] = '\n';
            return len + 1;
        }
        uint8_t* d = p + 5;
        of32(a0, &x, &y);
        store32(d, x);
        store32(d + 32, y);
        of32(a1, &x, &y);
        store32(d + 64, x);
        store32(d + 96, y);
        of32(c0, &x, &y);
        store32(d + 2 * len - 128, x);
        store32(d + 2 * len - 96, y);
        of32(c1, &x, &y);
        store32(d + 2 * len - 64, x);
        store32(d + 2 * len - 32, y);
        return frame_notation(p, len);
    }
    if (len >= 32) {
        const __m256i a = load32(bytes), c = load32(bytes + len - 32);
        if (all_set256(_mm256_and_si256(plain_lanes256(a), plain_lanes256(c)))) {
            store32(p, a);
            store32(p + len - 32, c);
            p[len] = '\n';
            return len + 1;
        }
        of32(a, &x, &y);
        store32(p + 5, x);
        store32(p + 5 + 32, y);
        of32(c, &x, &y);
        store32(p + 5 + 2 * len - 64, x);
        store32(p + 5 + 2 * len - 32, y);
        return frame_notation(p, len);
    }
    if (len >= 16) {
        const __m128i a = load16(bytes), c = load16(bytes + len - 16);
        if (all_set(_mm_and_si128(plain_lanes(a), plain_lanes(c)))) {
            store16(p, a);
            store16(p + len - 16, c);
            p[len] = '\n';
            return len + 1;
        }
        of32(pair(a, c), &x, &y);
        store32(p + 5, x);
        store32(p + 5 + 2 * len - 32, y);
        return frame_notation(p, len);
    }
    return line128<Ssse3Digits, long_line_avx2>(p, bytes, len);
}
#endif

// ---- Choice -----------------------------------------------------------------------------------

static const HexKernels Kernel_sets[HEX_ISA_COUNT] = {
    {digits_scalar, notation_scalar, line_scalar},
#if HEX_X86
    {digits_sse2, notation_sse2, line_sse2},
    {digits_ssse3, notation_sse2, line_ssse3},
    {digits_avx2, notation_avx2, line_avx2},
#endif
};

// Constant-initialised to what every processor of the build runs, so a use before the choice
// below is made still works.
#if HEX_X86
HexKernels Hex_kernels = {digits_sse2, notation_sse2, line_sse2};
#else
HexKernels Hex_kernels = {digits_scalar, notation_scalar, line_scalar};
#endif

bool hex_isa_available(HexIsa isa) {
    switch (isa) {
        case HEX_ISA_SCALAR: return true;
#if HEX_X86
        case HEX_ISA_SSE2: return true;
        // In a static program this may run before the processor model is read by the run-time's
        // own constructor, so it is read here first.
        case HEX_ISA_SSSE3: __builtin_cpu_init(); return __builtin_cpu_supports("ssse3");
        case HEX_ISA_AVX2: __builtin_cpu_init(); return __builtin_cpu_supports("avx2");
#endif
        default: return false;
    }
}

bool hex_isa_select(HexIsa isa) {
    if (!hex_isa_available(isa)) return false;
    Hex_kernels = Kernel_sets[isa];
    return true;
}

HexIsa hex_isa_best() {
    for (int32_t isa = HEX_ISA_COUNT - 1; isa > HEX_ISA_SCALAR; isa--)
        if (hex_isa_available(HexIsa(isa))) return HexIsa(isa);
    return HEX_ISA_SCALAR;
}

[[maybe_unused]] static const bool Best_selected = hex_isa_select(hex_isa_best());
