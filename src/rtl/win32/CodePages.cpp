// The code pages as Windows reads and writes them: GetCPInfo for the lead bytes,
// MultiByteToWideChar with MB_ERR_INVALID_CHARS for each character (so that bytes the code page
// has no character for are told apart from its default character), and the checked conversion of
// CodePageText.h for the way out.
#include "rtl/CodePages.h"

#include "rtl/win32/CodePageText.h"

#include <windows.h>

namespace CodePages {

unsigned AnsiCodePage() {
    return ::GetACP();
}

unsigned ChildConsoleCodePage() {
    return ::GetOEMCP();
}

bool LeadBytes(unsigned codePage, bool (&lead)[256]) {
    for (bool &b : lead)
        b = false;
    CPINFO info{};
    if (codePage == CP_UTF8 || !::GetCPInfo(codePage, &info) || info.MaxCharSize > 2)
        return false;
    // The ranges come in pairs of first and last byte, ended by two zero bytes.
    for (int i = 0; i + 1 < MAX_LEADBYTES && info.LeadByte[i] != 0; i += 2)
        for (unsigned b = info.LeadByte[i]; b <= info.LeadByte[i + 1]; ++b)
            lead[b] = true;
    return true;
}

void DecodeUnits(unsigned codePage, const std::vector<std::string> &units,
                 std::vector<std::string> &utf8) {
    utf8.assign(units.size(), std::string());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const std::string &unit = units[i];
        wchar_t wide[4];
        const int n = ::MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, unit.data(),
                                            static_cast<int>(unit.size()), wide, 4);
        if (n <= 0)
            continue;
        char bytes[16];
        const int m =
            ::WideCharToMultiByte(CP_UTF8, 0, wide, n, bytes, sizeof bytes, nullptr, nullptr);
        if (m > 0)
            utf8[i].assign(bytes, static_cast<std::size_t>(m));
    }
}

bool EncodeExactly(std::string_view text, unsigned codePage, std::string &out) {
    if (text.empty())
        return true;
    const TAnsiText ansi = AnsiFromWideChecked(WideFromCodePage(text, CP_UTF8), codePage);
    if (!ansi.Exact())
        return false;
    out += ansi.Text;
    return true;
}

} // namespace CodePages
