// How likely each accident is: the prior cost of a repair step through an encoding.
#pragma once

#include <cstdint>

#include "charconv.h"

// Costs in hundredths of a bit.
enum : int32_t {
    // Each step beyond the first: a second accident is rarer than one.
    PRIOR_EXTRA_STEP = 400,
    // Reading text that is already well-formed UTF-8 as raw bytes of another set.
    PRIOR_DECODE_UTF8 = 1200,
    // Each ASCII character a repair makes out of a byte of 0x80 or above.
    PRIOR_NEW_ASCII = 4000,
    // Each no-break space a repair takes as lost.
    PRIOR_LOST_NBSP = 1200,
    // Each character lost with a byte, now one U+FFFD.
    PRIOR_LOSSY = 600,
    // A repair of part of the line, the rest kept as it was.
    PRIOR_PARTIAL = 800,
    // Raw bytes read in a page whose accident prior is at most this weigh nothing.
    PRIOR_RAW_LEVEL = 900,
    // An exotic set, met only by accident of another kind.
    PRIOR_EXOTIC = 6000,
    // Raw bytes read in another set than the one the lines of their file that are not UTF-8 were
    // decided to be in; also how much dearer in it than in their own set most of those lines may
    // read for the file to count as one of a single set (bench/raw_files.py, files of ten raw
    // lines of the training part: lines right 99.42% at 5 bits, 99.69% at 10 and 20, 99.60% at
    // 40; 98.40% line by line).
    PRIOR_OTHER_THAN_FILE = 1000,
};

// The prior of one accident through the encoding: everyday pages cost least, the exotic sets
// (ATASCII, PETSCII, GSM 03.38, EBCDIC, the Mac Arabic and Hebrew pages) win only on
// overwhelming evidence.
int32_t accident_prior(const charconv_encoding* encoding);

// The prior of a file being in the encoding, as the detector weighs it: as accident_prior but
// for the pages whose text is met more often garbled than as a file of its own.
int32_t file_prior(const charconv_encoding* encoding);
