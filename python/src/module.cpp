// The Python module mojifix._mojifix: mojifix's repair and detection and mojisift's search over
// the same library calls the programs make. The Python package wraps the tuples in named types.
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "common/args_input.h"
#include "common/cli_support.h"
#include "common/job.h"
#include "common/registry.h"
#include "engine_state.h"
#include "line_runner.h"
#include "mojifix/convert.h"
#include "mojifix/options.h"
#include "mojifix/text_repair.h"
#include "mojisift/collect.h"
#include "py_text.h"
#include "search_settings.h"

namespace py = pybind11;

namespace {

// error_already_set takes over the Python error set just before it, and pybind11 hands that error
// back to the caller. Both steps need the GIL, so this must not run inside a gil_scoped_release
// block.
[[noreturn]] void raise_lookup(const std::string& message) {
    PyErr_SetString(PyExc_LookupError, message.c_str());
    throw py::error_already_set();
}

// The names of an encodings= or exclude= argument: None, a comma-separated str (split as -e
// and -x values are) or an iterable of str. Each must name an encoding, as the programs' -e
// and -x names must for mojifix.
std::vector<std::string> encoding_names(py::handle value, const char* what) {
    std::vector<std::string> names;
    if (value.is_none()) return names;
    std::vector<std::string> values;
    if (py::isinstance<py::str>(value)) {
        values.push_back(value.cast<std::string>());
    } else if (py::isinstance<py::bytes>(value) || !py::hasattr(value, "__iter__")) {
        // bytes can be iterated too, but it yields integers, so it is refused here together with
        // values that cannot be iterated at all.
        throw py::type_error(std::string(what) + " must be None, a str or an iterable of str");
    } else {
        for (py::handle item : value) {
            if (!py::isinstance<py::str>(item))
                throw py::type_error(std::string(what) + " must hold str names");
            values.push_back(item.cast<std::string>());
        }
    }
    // A lone str and the items of an iterable take the same split, so an item may itself hold
    // several names: ["GBK,Big5"] and "GBK,Big5" give the same list.
    for (const std::string& v : values) {
        char** list = nullptr;
        int32_t count = 0;
        append_encoding_names(&list, &count, v.c_str());
        for (int32_t i = 0; i < count; i++) {
            // The name is copied into a std::string before its C string is freed; the list itself
            // goes after the loop. Both belong to this function once append_encoding_names
            // returns.
            names.emplace_back(list[i]);
            std::free(list[i]);
        }
        std::free(list);
    }
    for (const std::string& name : names) {
        // The first name without a registry index ends the call. With two close names a and b the
        // message ends in "(did you mean a, b?)"; with none it stops after the quoted name.
        if (engine_encoding_index(name) >= 0) continue;
        std::string message = "unknown encoding '" + name + "'";
        const char* near[3];
        int32_t k = closest_encoding_names(name.c_str(), near, 3);
        for (int32_t i = 0; i < k; i++) message += (i == 0 ? " (did you mean " : ", ") + std::string(near[i]);
        if (k > 0) message += "?)";
        raise_lookup(message);
    }
    return names;
}

// Leaves mode at 0 and depth at 1, which suits the repair, detection and decoding calls; search
// fills in both afterwards. It reads Python objects, so it must run before the GIL is released.
EngineWant want_of(py::handle include, py::handle exclude) {
    EngineWant w;
    w.include = encoding_names(include, "encodings");
    w.exclude = encoding_names(exclude, "exclude");
    return w;
}

// fixes=: an iterable of fix names, or one name.
int32_t fix_bits(py::handle value) {
    if (value.is_none()) return 0;
    std::vector<std::string> names;
    // A str is taken as one whole name; without this branch the loop below would walk its
    // characters.
    if (py::isinstance<py::str>(value)) names.push_back(value.cast<std::string>());
    else if (!py::hasattr(value, "__iter__")) throw py::type_error("fixes must be an iterable of str");
    else
        for (py::handle item : value) {
            if (!py::isinstance<py::str>(item)) throw py::type_error("fixes must hold str names");
            names.push_back(item.cast<std::string>());
        }
    // Bits are combined with OR, so order and repeated names make no difference, and an empty
    // iterable gives 0 just as None does. A 0 from text_fix_named can therefore only mean an
    // unknown name.
    int32_t bits = 0;
    for (const std::string& n : names) {
        int32_t bit = text_fix_named(n.c_str());
        if (bit == 0)
            throw py::value_error("unknown fix '" + n + "' (entities, escapes, ligatures, width, "
                                  "quotes, nfc, controls, line-breaks or all)");
        bits |= bit;
    }
    return bits;
}

// Works in three stages: the arguments become plain C++ values under the GIL, the engine runs
// without it, and the result becomes a Python object once it is held again. Argument errors are
// thus raised before any wait for the engine.
py::object fix_text(py::handle text, py::handle include, py::handle exclude, py::handle fixes) {
    TextArg arg = text_arg(text, "text");
    EngineWant want = want_of(include, exclude);
    LinePolicy policy = {1, fix_bits(fixes)};
    std::string out;
    {
        // The order of these two objects matters. The GIL goes first, so waiting for the settings
        // does not stop other Python threads; destruction runs in reverse, so the settings are
        // released before the GIL is taken back. Swapped, a thread could hold one while waiting
        // for the other and deadlock.
        py::gil_scoped_release nogil;
        EngineUse use(want);
        fix_text_buffer(policy, arg.data, arg.len, thread_line_work(), &out);
    }
    return text_result(arg, out);
}

py::list fix_lines(py::iterable lines, int32_t threads, py::handle include, py::handle exclude,
                   py::handle fixes) {
    if (threads < 0) throw py::value_error("threads must be 0 (one per processor) or more");
    std::vector<TextArg> args;
    // Each TextArg keeps a reference to its line, so items made on the fly by a generator stay
    // alive after the iteration moves on.
    for (py::handle line : lines) args.push_back(text_arg(line, "each line"));
    EngineWant want = want_of(include, exclude);
    LinePolicy policy = {1, fix_bits(fixes)};
    std::vector<TextItem> items(args.size());
    // The items only borrow their bytes from args, which must stay alive and unchanged until
    // fix_items has returned.
    for (size_t i = 0; i < args.size(); i++) items[i] = {args[i].data, args[i].len, {}};
    int32_t workers = threads > 0 ? threads : default_workers();
    {
        py::gil_scoped_release nogil;
        EngineUse use(want);
        fix_items(policy, &items, workers);
    }
    // The list is made at its full size and filled by index, so result i belongs to line i
    // whichever thread repaired it.
    py::list out(args.size());
    for (size_t i = 0; i < args.size(); i++) out[i] = text_result(args[i], items[i].out);
    return out;
}

// One candidate as (output, steps, cost, explanation).
py::tuple repair_tuple(const TextArg& arg, const RepairResult& r, const RepairCandidate& c) {
    // The text lies in the arena of r and is c.len bytes long, so it is copied by length and not
    // read up to a NUL.
    const uint8_t* t = candidate_text(r, c);
    py::list steps;
    for (int32_t i = 0; i < c.nsteps; i++)
        steps.append(py::make_tuple(c.steps[i].op == OP_ENCODE ? "encode" : "decode",
                                    repair_encoding_name(c.steps[i])));
    char why[512];
    int32_t n = repair_explain(c, r.input_utf8, why, sizeof why);
    // text_result gives the candidate the argument's type, and the argument itself when the
    // candidate changes nothing. Costs are kept in hundredths: 250 becomes 2.5.
    return py::make_tuple(text_result(arg, std::string(reinterpret_cast<const char*>(t), size_t(c.len))),
                          steps, double(c.cost) / 100.0, utf8_str(why, size_t(n)));
}

py::list repair_candidates(py::handle text, int32_t top, py::handle include, py::handle exclude) {
    if (top < 1 || top > 1000) throw py::value_error("top must be 1 to 1000");
    TextArg arg = text_arg(text, "text");
    if (std::memchr(arg.data, '\n', arg.len) != nullptr)
        throw py::value_error("a repair is explained for one line: the text holds a LF");
    // Checked before the length is narrowed to int32_t for repair_line below.
    if (arg.len > size_t(LINE_POLICY_MAX))
        throw py::value_error("the line is longer than " + std::to_string(LINE_POLICY_MAX) + " bytes");
    EngineWant want = want_of(include, exclude);
    py::list out;
    // The engine's readings live in this thread's memory until its next call: they are copied
    // into Python objects before anything else runs the engine on this thread.
    std::vector<RepairCandidate> ranked;
    std::string arena;
    int32_t input_utf8 = 0;
    {
        py::gil_scoped_release nogil;
        EngineUse use(want);
        RepairResult r = repair_line(arg.data, int32_t(arg.len), top);
        ranked.assign(r.ranked, r.ranked + r.count);
        // The result carries no arena size, so the part to copy ends where the furthest candidate
        // ends: candidates at offset 0 with length 40 and offset 40 with length 25 need 65 bytes.
        // With no candidates the copy is empty.
        int32_t end = 0;
        for (const RepairCandidate& c : ranked) end = std::max(end, c.offset + c.len);
        arena.assign(reinterpret_cast<const char*>(r.arena), size_t(end));
        input_utf8 = r.input_utf8;
    }
    // The arena was copied from its start, so the candidates' offsets hold in the copy as well.
    // This result only points into arena and ranked, which must outlive the loop below.
    RepairResult copy = {reinterpret_cast<const uint8_t*>(arena.data()), ranked.data(),
                         int32_t(ranked.size()), input_utf8};
    for (const RepairCandidate& c : ranked) out.append(repair_tuple(arg, copy, c));
    return out;
}

const char* kind_name(int32_t kind) {
    switch (kind) {
        case FILE_ASCII: return "ascii";
        case FILE_UTF8: return "utf-8";
        case FILE_UNICODE: return "unicode";
        case FILE_LEGACY: return "legacy";
        case FILE_MIXED: return "mixed";
        default: return "unknown";
    }
}

// The whole-data decision first (encoding, confidence, None, kind), then the engine's ranking of
// the legacy lines (encoding, None, cost, "candidate").
py::list detect(py::handle data, py::handle include, py::handle exclude) {
    // A str is refused, since it is already decoded and there is no encoding left to detect.
    TextArg arg = text_arg(data, "data", false);
    EngineWant want = want_of(include, exclude);
    FileEncoding f;
    {
        py::gil_scoped_release nogil;
        EngineUse use(want);
        f = decide_file_encoding(arg.data, arg.len);
    }
    py::list out;
    if (f.encoding < 0) return out;  // empty, binary, or read by no enabled encoding
    // Both kinds of row have five fields. The fifth names the legacy encoding of the decision, or
    // is None when f.legacy is negative; candidate rows always hold None there.
    out.append(py::make_tuple(encodings[f.encoding].descriptor.name, f.confidence, py::none(),
                              kind_name(f.kind), f.legacy >= 0 ? py::object(py::str(encodings[f.legacy].descriptor.name)) : py::none()));
    for (int32_t i = 0; i < f.ncandidates; i++)
        out.append(py::make_tuple(encodings[f.candidates[i].encoding].descriptor.name, py::none(),
                                  double(f.candidates[i].cost) / 100.0, "candidate", py::none()));
    return out;
}

// The sink that decode passes to convert_to_utf8, with arg pointing to its output string. It runs
// while the GIL is released, so it must not touch Python objects.
void append_piece(void* arg, const uint8_t* bytes, size_t n) {
    static_cast<std::string*>(arg)->append(reinterpret_cast<const char*>(bytes), n);
}

py::str decode(py::handle data, const std::string& encoding, py::handle include, py::handle exclude) {
    TextArg arg = text_arg(data, "data", false);
    int32_t from = FROM_AUTO;
    if (encoding != "auto") {
        // A name is resolved before the engine is waited for; "auto" skips this and leaves
        // FROM_AUTO, so the converter decides.
        from = engine_encoding_index(encoding);
        if (from < 0) raise_lookup("unknown encoding '" + encoding + "'");
    }
    EngineWant want = want_of(include, exclude);
    std::string out;
    Converted c;
    bool ok;
    {
        py::gil_scoped_release nogil;
        EngineUse use(want);
        ok = convert_to_utf8(arg.data, arg.len, from, {append_piece, &out}, &c);
    }
    // On failure whatever has reached out is dropped, and the decided kind only selects the
    // message.
    if (!ok)
        throw py::value_error(c.decided.kind == FILE_BINARY ? "not text (NUL bytes)"
                                                            : "no encoding reads it cleanly");
    return utf8_str(out.data(), out.size());
}

// The calling thread's search Job, prepared on first use.
Job* thread_job() {
    struct Holder {
        Job job{};
        bool ready = false;
        // A Job whose preparation failed is not released. Since ready stays false, the next call
        // on this thread tries job_prepare again.
        ~Holder() {
            if (ready) job_release(&job);
        }
    };
    thread_local Holder h;
    if (!h.ready) {
        if (job_prepare(&h.job) != 0) throw std::bad_alloc();
        h.ready = true;
    }
    return &h.job;
}

// A mode of 0 tells EngineUse that the call does not search, so an unknown word must be refused
// here and not passed on.
int32_t search_mode(const std::string& mode) {
    int32_t bits = search_mode_bits(mode);
    if (bits == 0)
        throw py::value_error("unknown mode '" + mode + "' (decode, encode, both, transcode or all)");
    return bits;
}

// Decode and encode strategies share one argument, so a name from either table is accepted,
// whatever the search mode.
bool known_strategy(const std::string& s) {
    for (const char* n : charconv_decode_strategy_names) if (s == n) return true;
    for (const char* n : charconv_encode_strategy_names) if (s == n) return true;
    return false;
}

// Records as (operation, encoding, target, strategy, output, errors); strategies= keeps the
// records of those strategies and the clean strict ones (which have none).
py::list search(py::handle text, const std::string& mode, py::handle include, py::handle exclude,
                py::handle strategies, int32_t depth) {
    TextArg arg = text_arg(text, "text");
    // Checked before the length is narrowed to int32_t for search_records.
    if (arg.len > size_t(MAX_INPUT_LEN))
        throw py::value_error("the input is longer than " + std::to_string(MAX_INPUT_LEN) + " bytes");
    if (depth < 1) throw py::value_error("depth must be 1 or more");
    EngineWant want = want_of(include, exclude);
    want.mode = search_mode(mode);
    want.depth = depth;
    std::vector<std::string> keep;
    bool filter = !strategies.is_none();
    if (filter) {
        // As with fixes, a str is one name; iterating it would give single characters.
        if (py::isinstance<py::str>(strategies)) keep.push_back(strategies.cast<std::string>());
        else for (py::handle s : strategies) keep.push_back(py::cast<std::string>(s));
        for (const std::string& s : keep)
            if (!known_strategy(s)) throw py::value_error("unknown strategy '" + s + "'");
    }
    std::vector<SearchRecord> records;
    {
        py::gil_scoped_release nogil;
        // The Job is prepared before the settings are waited for, so a first call on a thread does
        // not hold them during that work, and a failure there never takes them.
        Job* job = thread_job();
        EngineUse use(want);
        records = search_records(job, arg.data, int32_t(arg.len));
    }
    py::list out;
    for (const SearchRecord& r : records) {
        // The filter works on finished records, so it does not shorten the search. An empty
        // strategies= keeps just the records without a strategy, whereas None keeps them all.
        if (filter && !r.strategy.empty() &&
            std::find(keep.begin(), keep.end(), r.strategy) == keep.end())
            continue;
        // The casts to py::object give both arms of each choice one type. The output stays bytes
        // because it need not be valid UTF-8.
        out.append(py::make_tuple(r.op, r.enc, r.target.empty() ? py::object(py::none()) : py::str(r.target),
                                  r.strategy.empty() ? py::object(py::none()) : py::str(r.strategy),
                                  py::bytes(r.output), bool(r.errors)));
    }
    return out;
}

// Kinds not listed count as multi-byte, so a new Unicode kind must be added to the cases here.
const char* encoding_kind(int32_t kind) {
    switch (kind) {
        case CHARCONV_SINGLE_BYTE: return "single-byte";
        case CHARCONV_UTF8: case CHARCONV_UTF7: case CHARCONV_UTF16: case CHARCONV_UTF16BE:
        case CHARCONV_UTF16LE: case CHARCONV_UTF32: case CHARCONV_UTF32BE: case CHARCONV_UTF32LE:
        case CHARCONV_CESU8: return "unicode";
        default: return "multi-byte";
    }
}

py::list list_encodings() {
    py::list out;
    // Both tables end in a null name. The enabled flags are not consulted, so the list is the same
    // whatever encodings other calls have selected.
    for (const EncodingEntry* e = encodings; e->descriptor.name != nullptr; e++) {
        py::list aliases;
        for (const char* const* a = e->aliases; *a != nullptr; a++) aliases.append(*a);
        out.append(py::make_tuple(e->descriptor.name, aliases, encoding_kind(e->descriptor.kind)));
    }
    return out;
}

}  // namespace

PYBIND11_MODULE(_mojifix, m) {
    m.doc() = "mojifix's repair and detection and mojisift's search (see the mojifix package)";
    m.attr("__version__") = MOJIFIX_VERSION;
    m.def("fix_text", &fix_text, py::arg("text"), py::kw_only(), py::arg("encodings") = py::none(),
          py::arg("exclude") = py::none(), py::arg("fixes") = py::tuple(),
          "fix_text(text, *, encodings=None, exclude=None, fixes=()) -> str | bytes\n\n"
          "Repairs a text of one line or many (line ends kept): exactly what the mojifix\n"
          "program writes for the same input and options. str in, str out; bytes in, bytes out.");
    m.def("fix_lines", &fix_lines, py::arg("lines"), py::kw_only(), py::arg("threads") = 0,
          py::arg("encodings") = py::none(), py::arg("exclude") = py::none(),
          py::arg("fixes") = py::tuple(),
          "fix_lines(lines, *, threads=0, encodings=None, exclude=None, fixes=()) -> list\n\n"
          "fix_text of every item, in order, on `threads` threads (0: one per processor) with\n"
          "the GIL released.");
    // The underscore functions have no default values: the caller must pass every argument, with
    // None where nothing is selected.
    m.def("_candidates", &repair_candidates, py::arg("text"), py::arg("top"), py::arg("encodings"),
          py::arg("exclude"));
    m.def("_detect", &detect, py::arg("data"), py::arg("encodings"), py::arg("exclude"));
    m.def("_decode", &decode, py::arg("data"), py::arg("encoding"), py::arg("encodings"),
          py::arg("exclude"));
    m.def("_search", &search, py::arg("text"), py::arg("mode"), py::arg("encodings"),
          py::arg("exclude"), py::arg("strategies"), py::arg("depth"));
    m.def("_encodings", &list_encodings);
}
