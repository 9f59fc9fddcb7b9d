// The Windows build's text conventions: bytes in the system's ANSI code page, "\" between
// folders and ":" after a drive letter, CR LF between lines; and the thread's processor time.
#include "rtl/AnsiStrings.h"
#include "rtl/SysUtils.h"
#include "rtl/win32/CodePageText.h"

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

namespace {

// `text` from one code page to another, through UTF-16. Every character of the code page has a
// form in UTF-8; the other way, a character the code page lacks becomes its default character,
// never a look-alike.
AnsiString Recode(const AnsiString &text, UINT from, UINT to) {
    if (text.empty() || from == to)
        return text;
    return AnsiFromWideChecked(WideFromCodePage(text, from), to).Text;
}

} // namespace

AnsiString AnsiToUtf8(const AnsiString &text) {
    return Recode(text, ::GetACP(), CP_UTF8);
}

AnsiString Utf8ToAnsi(const AnsiString &text) {
    return Recode(text, CP_UTF8, ::GetACP());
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
