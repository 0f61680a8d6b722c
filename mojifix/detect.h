// --detect: the encoding of each named file, decided from the whole file, with its confidence.
#pragma once

// Writes, for each path, "PATH: ENCODING (confidence 0.97)", or with json set one object per
// file: file, encoding (null when there is none), confidence, candidates (the ranked readings
// of the lines that are not UTF-8, with their costs), bom and line_terminators. A file that
// cannot be read gets "mojifix: PATH: REASON" on standard error. Returns the exit status: 0,
// or 1 when a file could not be read.
int detect_files(int count, const char* const* paths, bool json);
