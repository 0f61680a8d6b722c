// Runs the built mojisift binary for end-to-end tests and collects what it wrote.
#pragma once

#include <string>
#include <vector>

struct ToolResult {
    std::string out;   // everything written to standard output
    std::string err;   // everything written to standard error
    int status = -1;   // exit status, or 128 + signal number when killed by a signal
};

// Runs mojisift with `args` (argv[1..]), feeding `input` on standard input.
// When `stdout_path` is non-empty, standard output goes to that file instead
// (for example /dev/full) and `out` stays empty.
ToolResult run_tool(const std::vector<std::string>& args, const std::string& input = "",
                    const std::string& stdout_path = "");

// The same for any program.
ToolResult run_program(const char* program, const std::vector<std::string>& args,
                       const std::string& input = "", const std::string& stdout_path = "");

// Path of the binary under test.
const char* tool_path();
