// Conversions between UTF-16 and the code pages, with the loss of a character reported instead of
// hidden. WideCharToMultiByte on its own hides two kinds of loss: a "best fit" look-alike ("é"
// becomes "e", "∕" becomes "/"), which WC_NO_BEST_FIT_CHARS turns off, and the default character
// put in for what has no form at all, which only the "used default" report tells. Neither is
// allowed for UTF-8 (or UTF-7 and the stateful code pages), where the one loss is a lone half of a
// surrogate pair. The check that decides, for every code page, is the way back: the bytes must
// give the same UTF-16 text, since that is what the reader of the bytes will see.
#include "rtl/win32/CodePageText.h"

namespace {

// The code pages for which WideCharToMultiByte refuses both WC_NO_BEST_FIT_CHARS and the
// used-default report (the call fails with ERROR_INVALID_FLAGS or ERROR_INVALID_PARAMETER).
bool TakesNoLossFlags(UINT codePage) {
    return codePage == CP_UTF8 || codePage == CP_UTF7 || codePage == 42 || codePage == 54936 ||
           (codePage >= 50220 && codePage <= 50229) || (codePage >= 57002 && codePage <= 57011);
}

// The conversion itself; `usedDefault` tells whether the code page put in its default character.
AnsiString Convert(std::wstring_view wide, UINT codePage, bool &usedDefault) {
    usedDefault = false;
    if (wide.empty())
        return {};
    const int length = static_cast<int>(wide.size());
    DWORD flags = 0;
    BOOL used = FALSE;
    BOOL *report = nullptr;
    if (!TakesNoLossFlags(codePage)) {
        flags = WC_NO_BEST_FIT_CHARS;
        report = &used;
    }
    int n =
        ::WideCharToMultiByte(codePage, flags, wide.data(), length, nullptr, 0, nullptr, report);
    if (n == 0 && report) {
        // A code page this list does not know to refuse the flags: the way back still decides.
        flags = 0;
        report = nullptr;
        n = ::WideCharToMultiByte(codePage, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
    }
    if (n <= 0)
        return {};
    AnsiString text(static_cast<std::size_t>(n), '\0');
    n = ::WideCharToMultiByte(codePage, flags, wide.data(), length, text.data(), n, nullptr,
                              report);
    text.resize(static_cast<std::size_t>(n > 0 ? n : 0));
    usedDefault = used != FALSE;
    return text;
}

bool ConvertsExactly(std::wstring_view wide, UINT codePage, const AnsiString &text,
                     bool usedDefault) {
    return !usedDefault && WideFromCodePage(text, codePage) == wide;
}

// Only ASCII: the same bytes in every code page a system may have as its ANSI one.
bool OnlyAscii(std::wstring_view wide) {
    for (wchar_t c : wide)
        if (c >= 0x80)
            return false;
    return true;
}

// The length of the character that starts at `i` (2 for a whole surrogate pair).
std::size_t UnitsAt(std::wstring_view wide, std::size_t i) {
    return IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() && IS_LOW_SURROGATE(wide[i + 1]) ? 2
                                                                                              : 1;
}

char32_t CodePoint(std::wstring_view unit) {
    if (unit.size() == 2)
        return 0x10000 + ((static_cast<char32_t>(unit[0]) - 0xD800) << 10) +
               (static_cast<char32_t>(unit[1]) - 0xDC00);
    return static_cast<char32_t>(unit[0]);
}

} // namespace

TAnsiText AnsiFromWideChecked(std::wstring_view wide, UINT codePage) {
    TAnsiText result;
    bool usedDefault = false;
    result.Text = Convert(wide, codePage, usedDefault);
    if ((codePage != CP_UTF7 && OnlyAscii(wide)) ||
        ConvertsExactly(wide, codePage, result.Text, usedDefault))
        return result;
    // Only a text that lost something is looked at character by character, to name the first
    // one lost. The code pages a system has as its ANSI one convert each character on its own.
    for (std::size_t i = 0; i < wide.size();) {
        const std::size_t units = UnitsAt(wide, i);
        const std::wstring_view one = wide.substr(i, units);
        bool lost = false;
        const AnsiString bytes = Convert(one, codePage, lost);
        if (!ConvertsExactly(one, codePage, bytes, lost)) {
            result.Unheld = CodePoint(one);
            return result;
        }
        i += units;
    }
    // A loss that no single character shows (a stateful code page): named by the replacement
    // character.
    result.Unheld = 0xFFFD;
    return result;
}

std::wstring WideFromCodePage(std::string_view text, UINT codePage) {
    if (text.empty())
        return {};
    const int size = static_cast<int>(text.size());
    const int n = ::MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
    if (n <= 0)
        return {};
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    const int got = ::MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), n);
    wide.resize(static_cast<std::size_t>(got > 0 ? got : 0));
    return wide;
}
