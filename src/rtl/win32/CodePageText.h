// The one way text leaves a wide-character source (a window, a dropped name, the system's wide
// functions) as bytes of a code page, and the way back. A conversion that loses anything says so,
// and names the first character it could not keep: the caller decides what a loss refuses.
#pragma once

#include "rtl/AnsiStrings.h"

#include <windows.h>

#include <string>
#include <string_view>

struct TAnsiText {
    // The bytes; where a character could not be held exactly, the code page's default character
    // stands in its place (never a look-alike: "é" is never made "e").
    AnsiString Text;
    // The first character that has no exact form in the code page (a lone half of a surrogate
    // pair as itself); 0 when every character converted exactly.
    char32_t Unheld = 0;
    bool Exact() const { return Unheld == 0; }
};

// `wide` in `codePage` (the system's ANSI code page by default). Exact means that the bytes turn
// back into the same UTF-16 text: that is what a program reading them (cmd.exe reading its
// command line, the file system reading a path) gets.
TAnsiText AnsiFromWideChecked(std::wstring_view wide, UINT codePage = CP_ACP);

// `text` of `codePage` as UTF-16.
std::wstring WideFromCodePage(std::string_view text, UINT codePage = CP_ACP);

// A path the system gave in UTF-16 as the code page holds it exactly: as it stands, else as its
// short (8.3) form. A path with neither raises ECodePageError (a folder the program cannot use).
AnsiString ExactPathFromWide(const std::wstring &wide);
