// Python text and bytes as the engine's bytes, and back.
#include "py_text.h"

#include <cstring>

TextArg text_arg(py::handle value, const char* what, bool allow_str) {
    TextArg a;
    // A reference of its own, so the bytes of a str or bytes argument outlive the caller's handle.
    a.source = py::reinterpret_borrow<py::object>(value);
    PyObject* o = value.ptr();
    if (PyUnicode_Check(o)) {
        if (!allow_str)
            throw py::type_error(std::string(what) + " must be bytes, not str");
        a.is_str = true;
        Py_ssize_t n = 0;
        const char* s = PyUnicode_AsUTF8AndSize(o, &n);
        // Python caches this UTF-8 form inside the str object, so the pointer is good for as long
        // as source holds the str.
        if (s != nullptr) {
            a.data = reinterpret_cast<const uint8_t*>(s);
            a.len = size_t(n);
            a.borrowed = true;
            return a;
        }
        PyErr_Clear();  // surrogates: their bytes, where they stand for bytes
        PyObject* b = PyUnicode_AsEncodedString(o, "utf-8", "surrogateescape");
        if (b == nullptr) throw py::error_already_set();
        a.holder = py::reinterpret_steal<py::object>(b);
    } else if (PyBytes_Check(o)) {
        a.data = reinterpret_cast<const uint8_t*>(PyBytes_AS_STRING(o));
        a.len = size_t(PyBytes_GET_SIZE(o));
        a.borrowed = true;
        return a;
    } else if (PyObject_CheckBuffer(o)) {
        // A bytearray or memoryview may change while the GIL is released: a copy.
        PyObject* b = PyBytes_FromObject(o);
        if (b == nullptr) throw py::error_already_set();
        a.holder = py::reinterpret_steal<py::object>(b);
    } else {
        throw py::type_error(std::string(what) + (allow_str ? " must be str or bytes, not "
                                                            : " must be bytes, not ") +
                             Py_TYPE(o)->tp_name);
    }
    // Reached only with bytes made above. borrowed stays false, so text_result builds a new object
    // even when nothing changed.
    a.data = reinterpret_cast<const uint8_t*>(PyBytes_AS_STRING(a.holder.ptr()));
    a.len = size_t(PyBytes_GET_SIZE(a.holder.ptr()));
    return a;
}

// The reverse of text_arg's fallback: a stray byte 0x80 becomes U+DC80, which text_arg turns back
// into 0x80.
py::str utf8_str(const char* s, size_t n) {
    PyObject* u = PyUnicode_DecodeUTF8(s, Py_ssize_t(n), "surrogateescape");
    if (u == nullptr) throw py::error_already_set();
    return py::reinterpret_steal<py::str>(u);
}

py::object text_result(const TextArg& arg, const std::string& out) {
    // Only borrowed arguments qualify: an unchanged bytearray must come back as bytes, not as
    // itself. The length test comes first, so memcmp reads within both buffers.
    if (arg.borrowed && out.size() == arg.len &&
        (arg.len == 0 || std::memcmp(out.data(), arg.data, arg.len) == 0))
        return arg.source;
    if (arg.is_str) return utf8_str(out.data(), out.size());
    return py::bytes(out.data(), out.size());
}
