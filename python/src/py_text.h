// Python text and bytes as the engine's bytes, and back.
#pragma once

#include <pybind11/pybind11.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace py = pybind11;

// The bytes of one argument: a str as UTF-8 (lone surrogates U+DC80..U+DCFF as the bytes they
// stand for, Python's surrogateescape), bytes as they are, any other buffer copied. The bytes
// stay valid while the TextArg lives and do not move with the GIL released.
struct TextArg {
    const uint8_t* data = nullptr;
    size_t len = 0;
    bool is_str = false;
    bool borrowed = false;  // data belongs to `source` itself (a str or bytes object)
    py::object source;      // the argument
    py::object holder;      // the encoded or copied bytes, when data is not the argument's own
};

// Reads a str or bytes-like argument. Raises TypeError for other types (naming `what`) and
// UnicodeEncodeError (a ValueError) for a surrogate that stands for no byte. With allow_str
// false a str is a TypeError too.
TextArg text_arg(py::handle value, const char* what, bool allow_str = true);

// The result in the argument's type: a str (bytes that are not UTF-8 as lone surrogates) for a
// str, else bytes. When it equals the argument's bytes, a str or bytes argument is returned
// itself.
py::object text_result(const TextArg& arg, const std::string& out);

// A str of the engine's UTF-8 (strays as surrogates).
py::str utf8_str(const char* s, size_t n);
