// What the profile rules say a settings text holds, stated as plainly as possible so that the
// fuzz targets can hold the indexed engine of IniFiles.cpp to it: the text split into lines, and
// every "key=value" line below a "[section]" line as one entry, in file order. Looking a value
// up is taking the first entry whose section and key match without regard to ASCII case.
#pragma once

#include "rtl/AnsiStrings.h"

#include <optional>
#include <vector>

namespace ProfileModel {

struct TEntry {
    AnsiString section;
    AnsiString key;
    AnsiString value; // quotes taken off
};

inline AnsiString Trim(const AnsiString &s) {
    std::size_t a = 0;
    std::size_t b = s.size();
    while (a < b && (s[a] == ' ' || s[a] == '\t'))
        ++a;
    while (b > a && (s[b - 1] == ' ' || s[b - 1] == '\t'))
        --b;
    return s.substr(a, b - a);
}

// The texts of the lines: a line ends at CR LF, CR or LF. A UTF-8 byte-order mark at the start
// is not part of the first line.
inline std::vector<AnsiString> Lines(const AnsiString &text) {
    std::vector<AnsiString> lines;
    std::size_t i = text.rfind("\xEF\xBB\xBF", 0) == 0 ? 3 : 0;
    AnsiString line;
    while (i < text.size()) {
        const char c = text[i++];
        if (c != '\r' && c != '\n') {
            line += c;
            continue;
        }
        if (c == '\r' && i < text.size() && text[i] == '\n')
            ++i;
        lines.push_back(line);
        line.clear();
    }
    if (i > 0 && !line.empty())
        lines.push_back(line);
    return lines;
}

// A "[name]" line (blanks before the "[" allowed; the name ends at the first "]" found
// character-wise, or at the end of the line) gives its name, blanks dropped.
inline std::optional<AnsiString> Header(const AnsiString &line, TCodePageKind kind) {
    const AnsiString t = Trim(line);
    if (t.empty() || t[0] != '[')
        return std::nullopt;
    const std::size_t close = FindCharFrom(']', t, 1, kind);
    return Trim(t.substr(1, (close == AnsiString::npos ? t.size() : close) - 1));
}

inline std::vector<TEntry> Entries(const AnsiString &text, TCodePageKind kind) {
    std::vector<TEntry> entries;
    std::optional<AnsiString> section;
    for (const AnsiString &line : Lines(text)) {
        if (const auto name = Header(line, kind)) {
            section = name;
            continue;
        }
        const std::size_t eq = FindCharFrom('=', line, 0, kind);
        if (!section || eq == AnsiString::npos || Trim(line.substr(0, eq)).empty())
            continue;
        AnsiString value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        entries.push_back({*section, Trim(line.substr(0, eq)), value});
    }
    return entries;
}

inline bool Same(const AnsiString &a, const AnsiString &b, TCodePageKind kind) {
    return LowerAscii(a, kind) == LowerAscii(b, kind);
}

inline std::optional<AnsiString> Get(const std::vector<TEntry> &entries, const AnsiString &section,
                                     const AnsiString &key, TCodePageKind kind) {
    for (const TEntry &e : entries)
        if (Same(e.section, Trim(section), kind) && Same(e.key, Trim(key), kind))
            return e.value;
    return std::nullopt;
}

} // namespace ProfileModel
