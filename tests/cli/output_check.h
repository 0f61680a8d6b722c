// Helpers for end-to-end tests of the result output: splitting lines and rows, hex, TSV records,
// and strict checks of JSON output in Python.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "run_tool.h"

inline std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t i = 0; i < text.size(); i++) {
        if (text[i] == sep) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    if (start < text.size()) parts.push_back(text.substr(start));
    return parts;
}

inline std::string hex_of(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string h;
    for (unsigned char b : bytes) {
        h += digits[b >> 4];
        h += digits[b & 15];
    }
    return h;
}

inline bool have_python() { return std::system("command -v python3 >/dev/null 2>&1") == 0; }

// Runs a Python script on `data` (its first argument names a file holding the data) and returns
// what it printed, without the last newline, or "python failed: ..." when it exits nonzero.
inline std::string run_python_check(const std::string& script, const std::string& data) {
    static int serial = 0;
    std::string base = ::testing::TempDir() + "/mojisift_check_" + std::to_string(getpid()) +
                       "_" + std::to_string(serial++);
    std::ofstream(base + ".out", std::ios::binary) << data;
    std::ofstream(base + ".py") << script;
    std::string command = "python3 " + base + ".py " + base + ".out 2>&1";
    std::string result;
    if (FILE* p = popen(command.c_str(), "r")) {
        char buf[4096];
        size_t r;
        while ((r = std::fread(buf, 1, sizeof buf, p)) > 0) result.append(buf, r);
        if (pclose(p) != 0) result = "python failed: " + result;
    }
    std::remove((base + ".out").c_str());
    std::remove((base + ".py").c_str());
    if (!result.empty() && result.back() == '\n') result.pop_back();
    return result;
}

// Runs Python's strict parser over every line of a JSON Lines output: each line must decode as
// strict UTF-8 and parse; its keys must come in the documented order; "input" must read back from
// "input_hex", and a record has "output_hex" exactly when its output is not UTF-8, in which case
// "output" is those bytes with each stray byte taken as the character of its value. Returns
// "<lines> <records with output_hex>" on success, else Python's complaint.
inline std::string check_json_lines(const std::string& out) {
    return run_python_check(
        "import json, sys\n"
        "def reference(b):\n"
        "    t = b.decode('utf-8', 'surrogateescape')\n"
        "    return ''.join(chr(ord(c) - 0xDC00) if 0xDC80 <= ord(c) <= 0xDCFF else c for c in t)\n"
        "data = open(sys.argv[1], 'rb').read()\n"
        "assert data == b'' or data.endswith(b'\\n'), 'last line not ended'\n"
        "order = ['op', 'enc', 'target', 'strategy', 'output', 'output_hex']\n"
        "lines = hexes = 0\n"
        "for raw in data.split(b'\\n')[:-1]:\n"
        "    obj = json.loads(raw.decode('utf-8', 'strict'))\n"
        "    assert list(obj) == ['input', 'input_hex', 'results'], list(obj)\n"
        "    assert reference(bytes.fromhex(obj['input_hex'])) == obj['input'], raw\n"
        "    for r in obj['results']:\n"
        "        keys = list(r)\n"
        "        assert keys == [k for k in order if k in r] and {'op', 'enc', 'output'} <= set(keys), keys\n"
        "        if 'output_hex' in r:\n"
        "            b = bytes.fromhex(r['output_hex'])\n"
        "            try:\n"
        "                b.decode('utf-8')\n"
        "                raise AssertionError('output_hex on UTF-8 output %r' % r)\n"
        "            except UnicodeDecodeError:\n"
        "                pass\n"
        "            assert reference(b) == r['output'], r\n"
        "            hexes += 1\n"
        "    lines += 1\n"
        "print(lines, hexes)\n",
        out);
}

// One record of a TSV run, its output taken from the hex column.
struct Row {
    std::string op, enc, target, strategy, output_hex;
};

// The records of a TSV run of mojisift with `args` (header dropped).
inline std::vector<Row> tsv_rows(std::vector<std::string> args) {
    args.insert(args.begin(), {"-F", "tsv"});
    ToolResult r = run_tool(args);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<Row> rows;
    std::vector<std::string> lines = split(r.out, '\n');
    for (size_t i = 1; i < lines.size(); i++) {
        std::vector<std::string> cols = split(lines[i], '\t');
        if (cols.size() != 8) {
            ADD_FAILURE() << "row with " << cols.size() << " columns: " << lines[i];
            continue;
        }
        rows.push_back({cols[2], cols[3], cols[4], cols[5], cols[7].substr(1, cols[7].size() - 2)});
    }
    return rows;
}
