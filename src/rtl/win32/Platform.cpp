// The Windows build's text conventions: bytes in the system's ANSI code page, "\" between
// folders and ":" after a drive letter, CR LF between lines; and the thread's processor time.
#include "rtl/AnsiStrings.h"
#include "rtl/SysUtils.h"

#include <windows.h>

#include <string>

TCodePageKind SystemCodePageKind() {
    // The code page cannot change while the program runs, so it is asked once.
    static const TCodePageKind kind = [] {
        switch (::GetACP()) {
        case 932:
            return TCodePageKind::Dbcs932;
        case CP_UTF8:
            return TCodePageKind::Utf8;
        default:
            return TCodePageKind::SingleByte;
        }
    }();
    return kind;
}

const AnsiString &PathDelimiters() {
    static const AnsiString delimiters = "\\:";
    return delimiters;
}

char PathDelim() {
    return '\\';
}

const AnsiString &LineBreak() {
    static const AnsiString lineBreak = "\r\n";
    return lineBreak;
}

AnsiString AnsiToUtf8(const AnsiString &text) {
    if (text.empty() || ::GetACP() == CP_UTF8)
        return text;
    const int size = static_cast<int>(text.size());
    const int wideLength = ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    ::MultiByteToWideChar(CP_ACP, 0, text.data(), size, wide.data(), wideLength);
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    AnsiString utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), wideLength, utf8.data(), length, nullptr,
                          nullptr);
    return utf8;
}

double ThreadCpuSeconds() {
    FILETIME created, exited, kernel, user;
    if (!::GetThreadTimes(::GetCurrentThread(), &created, &exited, &kernel, &user))
        return 0;
    const auto ticks = [](const FILETIME &f) {
        return (static_cast<unsigned long long>(f.dwHighDateTime) << 32) | f.dwLowDateTime;
    };
    // FILETIME counts 100 ns steps.
    return static_cast<double>(ticks(kernel) + ticks(user)) / 1e7;
}

AnsiString Utf8ToAnsi(const AnsiString &text) {
    if (text.empty() || ::GetACP() == CP_UTF8)
        return text;
    const int size = static_cast<int>(text.size());
    const int wideLength = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(wideLength), L'\0');
    ::MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), wideLength);
    const int length =
        ::WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, nullptr, 0, nullptr, nullptr);
    AnsiString ansi(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_ACP, 0, wide.data(), wideLength, ansi.data(), length, nullptr,
                          nullptr);
    return ansi;
}
