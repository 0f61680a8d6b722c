// The argument path: every positional argument is one input, searched on the main thread.
#include "args_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "job.h"
#include "pipeline.h"
#include "output.h"

// Feeds command-line arguments to the search pipeline as if each were one input line. args_run
// copies them one after another into pipeline chunks, optionally resolves hex notation in the
// copy, and records each as an offset and length in the chunk's batch. A batch is submitted when
// it is full, when the chunk has no room for the next argument, and once at the end, before the
// pipeline is finished. run_argument_inputs wraps this, closing the output before it reports cut
// arguments.
static int hex_value(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int32_t hex_input_decode(uint8_t* bytes, int32_t n) {
    // The length test also keeps memcmp within the input. A bare "$HEX[" stays literal, while
    // "$HEX[]" passes and decodes to zero bytes.
    if (n <= 5 || std::memcmp(bytes, "$HEX[", 5) != 0) return n;
    int32_t count = 0;
    // The closing "]" is not needed: any non-digit ends the pairs, and the rest is ignored.
    for (int32_t i = 5; i + 1 < n; i += 2) {
        int hi = hex_value(bytes[i]);
        int lo = hex_value(bytes[i + 1]);
        if (hi < 0 || lo < 0) break;
        // Writing in place works because the write index trails the read index: for "$HEX[4142]"
        // the pairs at 5 and 7 go to bytes 0 and 1, and 2 is returned.
        bytes[count++] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return count;
}

int64_t args_run(int count, char** inputs, const IoSettings* settings,
                 const PipelineGeometry* geometry) {
    int64_t cut = 0;
    pipeline_start(settings, geometry, nullptr, nullptr);
    Chunk* chunk = pipeline_next_chunk();
    uint32_t used = 0;
    for (int i = 0; i < count; i++) {
        size_t length = std::strlen(inputs[i]);
        if (length > size_t(MAX_INPUT_LEN)) cut++;
        // The comparison is made in size_t, before narrowing, so a huge length cannot wrap to a
        // small or negative n.
        int32_t n = length < size_t(MAX_INPUT_LEN) ? int32_t(length) : MAX_INPUT_LEN;
        // used never exceeds the chunk size, so this subtraction cannot wrap, as used + n could. A
        // fresh chunk has to hold the longest cut argument, hence the minimum chunk size.
        if (chunk->size - used < uint32_t(n)) {
            pipeline_submit();
            chunk = pipeline_next_chunk();
            used = 0;
        }
        uint8_t* copy = chunk->data + used;
        std::memcpy(copy, inputs[i], size_t(n));
        // Decoding can only shorten n, and used advances by the shortened length, so the next
        // argument overwrites the leftover notation.
        if (settings->hex) n = hex_input_decode(copy, n);
        // Fetched anew for each argument, because the submit at the end of the previous pass may
        // have handed the last batch over.
        Batch* batch = pipeline_batch(chunk);
        batch->lines[batch->count++] = {used, n, LINE_END_NONE};
        // The extra 1 makes even an empty argument add to the total.
        batch->line_bytes += n + 1;
        used += uint32_t(n);
        if (pipeline_batch_full(batch)) pipeline_submit();
    }
    // Sends the last partial batch. This also runs when nothing was added since the previous
    // submit, as with a count of 0.
    pipeline_submit();
    pipeline_finish();
    return cut;
}

int run_argument_inputs(int count, char** inputs, const IoSettings* settings) {
    int64_t cut = args_run(count, inputs, settings, &DEFAULT_GEOMETRY);
    output_close();
    if (cut > 0)
        std::fprintf(stderr, "Cut %lld over-long arguments to %d bytes\n", (long long)cut,
                     int(MAX_INPUT_LEN));
    return 0;
}
