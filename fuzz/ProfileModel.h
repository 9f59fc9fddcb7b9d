// What the profile rules say a settings text holds, stated as plainly as possible so that the
// fuzz targets can hold the indexed engine of IniFiles.cpp to it: the text split into lines, and
// every "key=value" line below a "[section]" line as one entry, in file order, with the number
// of its section line. Looking a value up is finding the first section line of that name and
// taking the first entry below it whose key matches, names compared without regard to ASCII
// case; an empty name finds nothing.
#pragma once

#include "rtl/AnsiStrings.h"

#include <optional>
#include <vector>

namespace ProfileModel {

struct TEntry {
    int sectionLine; // which "[section]" line (0, 1, ...) the entry stands below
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

// A "[name]" line (blanks before the "[" allowed; the name ends at the last "]" found
// character-wise; a line without one is no header) gives its name, blanks dropped.
inline std::optional<AnsiString> Header(const AnsiString &line, TCodePageKind kind) {
    const AnsiString t = Trim(line);
    if (t.empty() || t[0] != '[')
        return std::nullopt;
    const std::size_t close = LastDelimiter("]", t, kind);
    if (close == AnsiString::npos)
        return std::nullopt;
    return Trim(t.substr(1, close - 1));
}

inline std::vector<TEntry> Entries(const AnsiString &text, TCodePageKind kind) {
    std::vector<TEntry> entries;
    std::optional<AnsiString> section;
    int sectionLine = -1;
    for (const AnsiString &line : Lines(text)) {
        if (const auto name = Header(line, kind)) {
            section = name;
            ++sectionLine;
            continue;
        }
        const std::size_t eq = FindCharFrom('=', line, 0, kind);
        if (!section || eq == AnsiString::npos || Trim(line.substr(0, eq)).empty())
            continue;
        AnsiString value = Trim(line.substr(eq + 1));
        if (value.size() >= 2 && (value[0] == '"' || value[0] == '\'') && value.back() == value[0])
            value = value.substr(1, value.size() - 2);
        entries.push_back({sectionLine, *section, Trim(line.substr(0, eq)), value});
    }
    return entries;
}

inline bool Same(const AnsiString &a, const AnsiString &b, TCodePageKind kind) {
    return LowerAscii(a, kind) == LowerAscii(b, kind);
}

// Which section line is the first of that name, from the text itself (a section without
// entries counts too); -1 when there is none.
inline int FirstSectionLine(const AnsiString &text, const AnsiString &section, TCodePageKind kind) {
    int sectionLine = -1;
    for (const AnsiString &line : Lines(text)) {
        if (const auto name = Header(line, kind)) {
            ++sectionLine;
            if (Same(*name, Trim(section), kind))
                return sectionLine;
        }
    }
    return -1;
}

inline std::optional<AnsiString> Get(const AnsiString &text, const std::vector<TEntry> &entries,
                                     const AnsiString &section, const AnsiString &key,
                                     TCodePageKind kind) {
    if (Trim(section).empty() || Trim(key).empty())
        return std::nullopt;
    const int first = FirstSectionLine(text, section, kind);
    for (const TEntry &e : entries)
        if (e.sectionLine == first && Same(e.key, Trim(key), kind))
            return e.value;
    return std::nullopt;
}

} // namespace ProfileModel
