// The Linux build's text conventions: UTF-8 bytes, "/" between folders, LF between lines; and
// the thread's processor time.
#include "rtl/AnsiStrings.h"
#include "rtl/SysUtils.h"

#include <time.h>

TCodePageKind SystemCodePageKind() {
    return TCodePageKind::Utf8;
}

const AnsiString &PathDelimiters() {
    static const AnsiString delimiters = "/";
    return delimiters;
}

char PathDelim() {
    return '/';
}

const AnsiString &LineBreak() {
    static const AnsiString lineBreak = "\n";
    return lineBreak;
}

AnsiString AnsiToUtf8(const AnsiString &text) {
    return text;
}

AnsiString Utf8ToAnsi(const AnsiString &text) {
    return text;
}

double ThreadCpuSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}
