// The argument path: every positional argument is one input, searched on the main thread.
#include "args_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "job.h"
#include "output.h"

static int hex_value(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

int32_t hex_input_decode(uint8_t* bytes, int32_t n) {
    if (n <= 5 || std::memcmp(bytes, "$HEX[", 5) != 0) return n;
    int32_t count = 0;
    // The closing "]" is not needed: any non-digit ends the pairs, and the rest is ignored.
    for (int32_t i = 5; i + 1 < n; i += 2) {
        int hi = hex_value(bytes[i]);
        int lo = hex_value(bytes[i + 1]);
        if (hi < 0 || lo < 0) break;
        bytes[count++] = static_cast<uint8_t>(hi << 4 | lo);
    }
    return count;
}

[[noreturn]] static void allocation_failed() {
    std::fputs("Memory allocation failed\n", stderr);
    std::exit(1);
}

int run_argument_inputs(int count, char** inputs, const IoSettings* settings) {
    Job job;
    if (job_prepare(&job) != 0) allocation_failed();
    Output_lock = new_lock(0);

    if (settings->header != nullptr)
        output_write(settings->header, static_cast<int32_t>(std::strlen(settings->header)));

    for (int i = 0; i < count; i++) {
        size_t length = std::strlen(inputs[i]);
        int32_t n = length < size_t(MAX_INPUT_LEN) ? int32_t(length) : MAX_INPUT_LEN;
        uint8_t* copy = static_cast<uint8_t*>(std::malloc(n > 0 ? size_t(n) : 1));
        if (copy == nullptr) allocation_failed();
        std::memcpy(copy, inputs[i], size_t(n));
        if (settings->hex) n = hex_input_decode(copy, n);
        settings->process_line(&job, copy, n);
        std::free(copy);
    }

    output_flush(&job);
    job_release(&job);
    free_lock(Output_lock);
    Output_lock = nullptr;
    output_close();
    return 0;
}
