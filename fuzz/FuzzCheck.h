// What the fuzz targets share: a check that stops the run with a message the fuzzer keeps with
// the input that broke it, and the three code-page kinds picked by a byte of the input.
#pragma once

#include "rtl/AnsiStrings.h"

#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition)                                                                      \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

inline TCodePageKind KindOf(unsigned char pick) {
    static const TCodePageKind kinds[] = {TCodePageKind::Utf8, TCodePageKind::Dbcs932,
                                          TCodePageKind::SingleByte};
    return kinds[pick % 3];
}
