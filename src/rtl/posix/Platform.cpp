// The Linux build's text conventions: UTF-8 bytes, "/" between folders, LF between lines.
#include "rtl/AnsiStrings.h"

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
