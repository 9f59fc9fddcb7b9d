// Text at the window boundary: UTF-8 messages and code-page text to UTF-16 and back, and byte
// positions of the code page to UTF-16 positions.
#include "Win32Native.h"

#include "rtl/win32/CodePageText.h"

#include <algorithm>
#include <utility>

namespace w32 {

namespace {

std::wstring WideFrom(UINT codePage, std::string_view s) {
    return WideFromCodePage(s, codePage);
}

} // namespace

std::wstring WideFromUtf8(std::string_view s) {
    return WideFrom(CP_UTF8, s);
}

std::wstring WideFromAnsi(std::string_view s) {
    // A lead byte whose character was cut short (the last byte a child wrote, say) must not take
    // the byte after it as its second half: the system's conversion does so even with a line
    // break, which then vanishes from the view. A byte below 0x40 is never a second half in the
    // double-byte code pages, so the lead byte before one is converted alone.
    std::wstring w;
    std::size_t from = 0;
    for (std::size_t i = 0; i + 1 < s.size(); ++i) {
        if (!::IsDBCSLeadByte(static_cast<BYTE>(s[i])))
            continue;
        if (static_cast<unsigned char>(s[i + 1]) < 0x40) {
            w += WideFrom(CP_ACP, s.substr(from, i + 1 - from));
            from = i + 1;
        } else {
            ++i;
        }
    }
    if (from == 0)
        return WideFrom(CP_ACP, s);
    return w + WideFrom(CP_ACP, s.substr(from));
}

AnsiString AnsiFromWide(std::wstring_view s, bool *exact) {
    TAnsiText converted = AnsiFromWideChecked(s);
    if (exact)
        *exact = converted.Exact();
    return std::move(converted.Text);
}

AnsiString AnsiFromWide(std::wstring_view s, char32_t &unheld) {
    TAnsiText converted = AnsiFromWideChecked(s);
    unheld = converted.Unheld;
    return std::move(converted.Text);
}

int AnsiLength(std::wstring_view s) {
    if (s.empty())
        return 0;
    // Counted as AnsiFromWide converts, without look-alikes, so that positions agree with it (a
    // system whose ANSI code page is UTF-8 refuses the flag, and has no look-alikes).
    const int length = static_cast<int>(s.size());
    const int n = ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, s.data(), length, nullptr, 0,
                                        nullptr, nullptr);
    return n > 0 ? n
                 : ::WideCharToMultiByte(CP_ACP, 0, s.data(), length, nullptr, 0, nullptr, nullptr);
}

int WidePosFromBytes(std::wstring_view s, int bytes) {
    if (bytes <= 0)
        return 0;
    // The byte length of a prefix grows with its length: the longest prefix that is not longer
    // than `bytes` is found by halving.
    int lo = 0, hi = static_cast<int>(s.size());
    while (lo < hi) {
        const int mid = lo + (hi - lo + 1) / 2;
        if (AnsiLength(s.substr(0, static_cast<std::size_t>(mid))) <= bytes)
            lo = mid;
        else
            hi = mid - 1;
    }
    // Never between the two halves of a character outside the basic plane.
    if (lo > 0 && lo < static_cast<int>(s.size()) && IS_HIGH_SURROGATE(s[lo - 1]))
        --lo;
    return lo;
}

std::wstring WindowText(HWND hwnd) {
    const int n = ::GetWindowTextLengthW(hwnd);
    if (n <= 0)
        return {};
    std::wstring w(static_cast<std::size_t>(n) + 1, L'\0');
    const int got = ::GetWindowTextW(hwnd, w.data(), n + 1);
    w.resize(static_cast<std::size_t>(std::max(got, 0)));
    return w;
}

} // namespace w32
