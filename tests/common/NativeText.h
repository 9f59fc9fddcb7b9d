// Expected texts written with "\n" and turned into the build's own line breaks, so that one
// table of cases holds for the LF of the Linux build and the CR LF of the Windows build; and
// Japanese text of the tests, written in UTF-8, turned into the system's code page, as the
// program's widgets, files and command lines carry it.
#pragma once

#include "rtl/AnsiStrings.h"

#include <filesystem>
#include <string_view>

#ifdef _WIN32
#ifndef NOMINMAX
#define NOMINMAX // std::min and std::max stay usable in the tests
#endif
#include <windows.h>

#include <stdexcept>
#include <string>
#endif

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

// `utf8` in the system's code page: unchanged on Linux, where the two are the same; converted
// on Windows (code page 932 under the tests' locale). Text the code page cannot hold fails the
// test, as a test that typed it would test something else.
inline AnsiString SystemText(std::string_view utf8) {
#ifdef _WIN32
    if (utf8.empty())
        return {};
    const int size = static_cast<int>(utf8.size());
    const int wideLength =
        ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (wideLength == 0)
        throw std::invalid_argument("not UTF-8: " + std::string(utf8));
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, wide.data(),
                          wideLength);
    BOOL lost = FALSE;
    const int length = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength,
                                             nullptr, 0, nullptr, &lost);
    AnsiString text(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), wideLength, text.data(),
                          length, nullptr, &lost);
    if (length == 0 || lost)
        throw std::invalid_argument("not in the system's code page: " + std::string(utf8));
    return text;
#else
    return AnsiString(utf8);
#endif
}

// A path in the system's code page as the C++ library's file functions take it. (On Windows they
// read a narrow string as UTF-8, so a name in code page 932 goes through the wide form.)
inline std::filesystem::path SystemPath(const AnsiString &text) {
#ifdef _WIN32
    const int size = static_cast<int>(text.size());
    const int wideLength = ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), wideLength);
    return std::filesystem::path(wide);
#else
    return std::filesystem::path(text);
#endif
}
