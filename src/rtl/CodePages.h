// What the system knows of its code pages, asked through one small set of calls that each
// backend answers with its own converter (Windows: GetCPInfo, MultiByteToWideChar and
// WideCharToMultiByte; Linux: iconv). The stream decoder builds its tables from these answers, so
// that it reads a code page exactly as the system does, and the save writes through them.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace CodePages {

// The code page number of UTF-8 (CP_UTF8 on Windows).
constexpr unsigned kUtf8 = 65001;

// The system's ANSI code page (Windows: GetACP(); Linux: UTF-8).
unsigned AnsiCodePage();

// The code page a child's console writes in when the run does not change it: a child started
// without a console of its parent's gets a new console, whose output code page is the OEM one
// (Windows: GetOEMCP(); Linux: UTF-8). GetConsoleOutputCP() would answer for the program's own
// console, which a windowed program does not have.
unsigned ChildConsoleCodePage();

// Which bytes lead a two-byte character in `codePage`. False when the system does not know the
// code page, or when its characters may be longer than two bytes (UTF-8, GB18030, the stateful
// ISO-2022 pages): the decoder's tables hold characters of one and two bytes only.
bool LeadBytes(unsigned codePage, bool (&lead)[256]);

// Each unit of `units` (one or two bytes: one character at most) as the system reads it in
// `codePage`, as UTF-8 in the same place of `utf8`; an empty string where the bytes are no
// character of the code page (the system would put its default character there).
void DecodeUnits(unsigned codePage, const std::vector<std::string> &units,
                 std::vector<std::string> &utf8);

// Well-formed UTF-8 `text` in `codePage`, appended to `out`, when every character has an exact
// form there: no look-alike ("é" never becomes "e"), no default character, and the bytes read
// back as the same text. False (and `out` as it was) when one character has none.
bool EncodeExactly(std::string_view text, unsigned codePage, std::string &out);

} // namespace CodePages
