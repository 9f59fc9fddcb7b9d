// Expected texts written with "\n" and turned into the build's own line breaks, so that one
// table of cases holds for the LF of the Linux build and the CR LF of the Windows build.
#pragma once

#include "rtl/AnsiStrings.h"

// `text` with every LF replaced by the platform's line break.
inline AnsiString NativeLines(const AnsiString &text) {
    AnsiString result;
    for (char c : text) {
        if (c == '\n')
            result += LineBreak();
        else
            result += c;
    }
    return result;
}
