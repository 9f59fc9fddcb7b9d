// The completion rule of the command box (see AutoComplete.h).
#include "AutoComplete.h"

#include <algorithm>

namespace {

char FoldAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool StartsWithIgnoreAsciiCase(const AnsiString &item, const AnsiString &prefix,
                               TCodePageKind kind) {
    if (item.size() < prefix.size())
        return false;
    // Character by character over the prefix, so that the trail byte of a double-byte character
    // (which may lie in the range of ASCII letters) is never folded.
    std::size_t i = 0;
    while (i < prefix.size()) {
        const std::size_t len = CharLength(prefix, i, kind);
        if (len == 1) {
            if (FoldAscii(item[i]) != FoldAscii(prefix[i]))
                return false;
        } else if (item.compare(i, len, prefix, i, len) != 0) {
            return false;
        }
        i += len;
    }
    return true;
}

TCompletion AutoCompleteChar(const TStrings &items, const AnsiString &text, int selStart,
                             int selLength, const AnsiString &ch, TCodePageKind kind) {
    TCompletion r;
    if (ch.empty())
        return r;
    const int size = static_cast<int>(text.size());
    int s = std::clamp(selStart, 0, size);
    int e = std::clamp(s + std::max(selLength, 0), s, size);

    if (ch == "\b") {
        r.Consumed = true;
        if (s < e) {
            r.Changed = true;
            r.Text = text.substr(0, s) + text.substr(e);
            r.SelStart = s;
        } else if (!text.empty() && s > 0) {
            // The start of the character that ends at the caret.
            std::size_t start = 0, i = 0;
            while (i < static_cast<std::size_t>(s)) {
                start = i;
                i += CharLength(text, i, kind);
            }
            r.Changed = true;
            r.Text = text.substr(0, start) + text.substr(s);
            r.SelStart = static_cast<int>(start);
        } else {
            return r; // consumed, nothing changes
        }
        r.SelLength = 0;
        r.ItemIndex = -1;
        return r;
    }
    if (ch == "\t" || ch == "\x1b")
        return r;

    const AnsiString p = (s < e ? text.substr(0, s) : text) + ch;
    const int count = items.Count();
    for (int i = 0; i < count; ++i) {
        const AnsiString item = items.Get(i);
        if (!StartsWithIgnoreAsciiCase(item, p, kind))
            continue;
        r.Consumed = true;
        r.Changed = true;
        r.ItemIndex = i;
        r.Text = p + item.substr(p.size());
        r.SelStart = static_cast<int>(p.size());
        r.SelLength = static_cast<int>(r.Text.size() - p.size());
        return r;
    }
    return r;
}
