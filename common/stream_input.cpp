// The stream input path: reads a file or standard input, splits what each read brings into lines
// and hands them to the pipeline in batches.
#include "stream_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "line_split.h"
#include "output.h"
#include "progress.h"

void stream_run(int fd, const IoSettings* settings, const PipelineGeometry* geometry,
                int32_t line_max, void* progress, StreamStats* stats) {
    stats->skipped = 0;
    stats->read_errno = 0;
    pipeline_start(settings, geometry, progress != nullptr ? progress_update : nullptr, progress);
    LineSplitter splitter = {line_max, settings->hex, 0, 0, settings->conserve};
    Chunk* chunk = pipeline_next_chunk();
    uint32_t filled = 0;  // bytes of the chunk read
    uint32_t pos = 0;     // the start of the unfinished tail
    int64_t base = 0;     // input position of the chunk's first byte
    for (;;) {
        if (chunk->size - filled < uint32_t(line_max)) {
            // The unfinished tail (shorter than a line may be) moves to the front of the next
            // chunk; no batch reads it.
            Chunk* next = pipeline_next_chunk();
            uint32_t tail = filled - pos;
            std::memcpy(next->data, chunk->data + pos, tail);
            base += pos;
            chunk = next;
            filled = tail;
            pos = 0;
        }
        ssize_t got = read(fd, chunk->data + filled, chunk->size - filled);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            // What was read before is searched; an unfinished tail is lost with the rest.
            stats->read_errno = errno;
            break;
        }
        filled += uint32_t(got);
        int32_t at_end = got == 0;
        LineEntry line;
        while (next_line(&splitter, chunk->data, &pos, filled, at_end, &line)) {
            Batch* batch = pipeline_batch(chunk);
            batch->lines[batch->count++] = line;
            batch->line_bytes += line.length + 1;
            batch->end_offset = base + pos;
            if (pipeline_batch_full(batch)) pipeline_submit();
        }
        // Whatever this read completed is searched now, without waiting for more input.
        pipeline_submit();
        if (at_end) break;
    }
    pipeline_finish();
    stats->skipped = splitter.skipped;
}

int run_stream_input(const char* path, const IoSettings* settings) {
    int fd = 0;
    bool named = path != nullptr && std::strcmp(path, "-") != 0;
    if (named) {
        fd = open(path, O_RDONLY);
        if (fd < 0) {
            std::fprintf(stderr, "Can't open: %s\n", path);
            return 1;
        }
    }
    Progress progress;
    progress_open(&progress, fd);
    StreamStats stats;
    stream_run(fd, settings, &DEFAULT_GEOMETRY, READ_LINE_MAX,
               progress.enabled ? &progress : nullptr, &stats);
    progress_close(&progress);
    if (named) close(fd);
    output_close();

    if (stats.skipped > 0) std::fprintf(stderr, "Skipped %lld over-long lines\n", (long long)stats.skipped);
    // What was read before the failure has been searched; the rest is lost, which must not end
    // in status 0.
    if (stats.read_errno != 0) {
        std::fprintf(stderr, "Read error: %s: %s\n", named ? path : "standard input",
                     std::strerror(stats.read_errno));
        return 1;
    }
    return 0;
}
