// Fuzz target: the line splitter, fed in pieces as the stream reader feeds it (tails carried to
// the front of the buffer, over-long lines dropped across reads), against a plain model of the
// line rules; the $HEX[...] input notation against a plain decoder, the output notation of
// every kernel set against a plain encoder, and the JSON string form, written in place in a
// buffer with exactly the room it asks for, against a plain encoder.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "args_input.h"
#include "charconv.h"
#include "hex_kernels.h"
#include "job.h"
#include "json_reference.h"
#include "line_split.h"
#include "output.h"

namespace {

int hex_digit(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string hex_model(const std::string& in) {
    if (in.size() <= 5 || in.compare(0, 5, "$HEX[") != 0) return in;
    std::string out;
    for (size_t i = 5; i + 1 < in.size(); i += 2) {
        int hi = hex_digit(uint8_t(in[i])), lo = hex_digit(uint8_t(in[i + 1]));
        if (hi < 0 || lo < 0) break;
        out += char(hi * 16 + lo);
    }
    return out;
}

void model(const std::string& in, size_t line_max, bool do_hex, std::vector<std::string>* lines,
           int64_t* skipped) {
    size_t start = 0;
    while (start < in.size()) {
        size_t nl = in.find('\n', start);
        bool ended = nl != std::string::npos;
        std::string raw = in.substr(start, ended ? nl - start : std::string::npos);
        start = ended ? nl + 1 : in.size();
        if (raw.size() >= line_max) {
            ++*skipped;
            continue;
        }
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        if (!ended && raw.empty()) continue;
        lines->push_back(do_hex ? hex_model(raw) : raw);
    }
}

std::string digits_model(const std::string& in) {
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char b : in) {
        hex += digits[b >> 4];
        hex += digits[b & 15];
    }
    return hex;
}

// A data line as the output writes it: the bytes, or $HEX[...] when some byte is outside
// 0x20..0x7E or is a colon, then a line feed.
std::string line_model(const std::string& in) {
    bool notation = false;
    for (unsigned char b : in) notation = notation || b < 0x20 || b > 0x7E || b == ':';
    return (notation ? "$HEX[" + digits_model(in) + "]" : in) + "\n";
}

[[noreturn]] void mismatch() { __builtin_trap(); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    const int32_t line_max = 1 + data[0] % 48;
    const int32_t do_hex = data[1] & 1;
    const size_t piece = 1 + (data[1] >> 1) % 40;
    const std::string text(reinterpret_cast<const char*>(data + 2), size - 2);

    std::vector<std::string> want;
    int64_t want_skipped = 0;
    model(text, size_t(line_max), do_hex != 0, &want, &want_skipped);

    // The reader's way: reads of `piece` bytes into a buffer whose unfinished tail moves to the
    // front when less than a line's room is left.
    std::vector<uint8_t> buf(size_t(2 * line_max) + piece + 2);
    LineSplitter sp = {line_max, do_hex, 0, 0};
    std::vector<std::string> got;
    uint32_t filled = 0, pos = 0;
    size_t fed = 0;
    for (;;) {
        if (buf.size() - filled < size_t(line_max)) {
            std::memmove(buf.data(), buf.data() + pos, filled - pos);
            filled -= pos;
            pos = 0;
        }
        size_t n = std::min(piece, std::min(buf.size() - filled, text.size() - fed));
        std::memcpy(buf.data() + filled, text.data() + fed, n);
        fed += n;
        filled += uint32_t(n);
        int32_t at_end = n == 0;
        LineEntry line;
        while (next_line(&sp, buf.data(), &pos, filled, at_end, &line)) {
            if (line.offset + uint32_t(line.length) > filled) mismatch();
            got.emplace_back(reinterpret_cast<const char*>(buf.data() + line.offset),
                             size_t(line.length));
        }
        if (at_end) break;
    }
    if (got != want || sp.skipped != want_skipped) mismatch();

    // The notation on the whole input as one argument.
    std::string copy = text;
    int32_t m = hex_input_decode(reinterpret_cast<uint8_t*>(copy.data()), int32_t(copy.size()));
    if (m < 0 || copy.substr(0, size_t(m)) != hex_model(text)) mismatch();

    // The output notation of the same bytes, under every kernel set this processor runs.
    const std::string want_line = line_model(text), want_digits = digits_model(text);
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const int32_t len = int32_t(text.size());
    std::vector<uint8_t> out(2 * text.size() + 7);
    for (int32_t isa = 0; isa < HEX_ISA_COUNT; isa++) {
        if (!hex_isa_select(HexIsa(isa))) continue;
        const int32_t k = Hex_kernels.data_line(out.data(), bytes, len);
        if (std::string(reinterpret_cast<const char*>(out.data()), size_t(k)) != want_line)
            mismatch();
        Hex_kernels.digits(out.data(), bytes, len);
        if (std::memcmp(out.data(), want_digits.data(), want_digits.size()) != 0) mismatch();
    }

    // The JSON string in place: the buffer is exactly as large as the in-place form needs (six
    // bytes per byte, the quotes and one), so a store past it is caught.
    std::vector<uint8_t> room(6 * text.size() + 3);
    Job job = {};
    job.out = room.data();
    job.outsize = int32_t(room.size());
    const int32_t valid = emit_json_str(&job, bytes, len);
    if (std::string(reinterpret_cast<const char*>(room.data()), size_t(job.outlen)) !=
            json_reference(text) ||
        valid != charconv_is_valid_utf8(bytes, len))
        mismatch();
    return 0;
}
