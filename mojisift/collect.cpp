// The search of one input as data: the records of process_line gathered on the calling thread.
#include "collect.h"

#include "search.h"

namespace {

// The list search_records is filling on this thread, or null outside it.
thread_local std::vector<SearchRecord>* Collecting = nullptr;

}  // namespace

void collect_record(const uint8_t* result, int32_t result_len, const char* op, const char* enc,
                    const char* target, const char* strategy, int32_t errors) {
    if (Collecting == nullptr) return;
    SearchRecord r;
    r.op = op;
    r.enc = enc;
    if (target != nullptr) r.target = target;
    if (strategy != nullptr) r.strategy = strategy;
    r.errors = errors;
    r.output.assign(reinterpret_cast<const char*>(result), size_t(result_len));
    Collecting->push_back(std::move(r));
}

std::vector<SearchRecord> search_records(Job* job, const uint8_t* input, int32_t input_len) {
    std::vector<SearchRecord> records;
    struct Scope {
        explicit Scope(std::vector<SearchRecord>* r) { Collecting = r; }
        ~Scope() { Collecting = nullptr; }
    } scope(&records);
    job->outlen = 0;
    process_line(job, input, input_len);
    return records;
}
