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

namespace {

// The rule itself; `firstStartingWith` finds the entry, `itemAt` reads it.
template <class FFind, class FItem>
TCompletion Complete(const AnsiString &text, int selStart, int selLength, const AnsiString &ch,
                     TCodePageKind kind, FFind &&firstStartingWith, FItem &&itemAt) {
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
    const int i = firstStartingWith(p);
    if (i < 0)
        return r;
    const AnsiString &item = itemAt(i);
    r.Consumed = true;
    r.Changed = true;
    r.ItemIndex = i;
    r.Text = p + item.substr(p.size());
    r.SelStart = static_cast<int>(p.size());
    r.SelLength = static_cast<int>(r.Text.size() - p.size());
    return r;
}

// `text` with every ASCII letter lowered, appended to `to`.
void AppendLowered(std::string &to, std::string_view text) {
    const std::size_t at = to.size();
    to.append(text);
    for (std::size_t i = at; i < to.size(); ++i)
        to[i] = FoldAscii(to[i]);
}

} // namespace

TCompletion AutoCompleteChar(const TStrings &items, const AnsiString &text, int selStart,
                             int selLength, const AnsiString &ch, TCodePageKind kind) {
    AnsiString found;
    return Complete(
        text, selStart, selLength, ch, kind,
        [&](const AnsiString &p) {
            const int count = items.Count();
            for (int i = 0; i < count; ++i) {
                AnsiString item = items.Get(i);
                if (StartsWithIgnoreAsciiCase(item, p, kind)) {
                    found = std::move(item);
                    return i;
                }
            }
            return -1;
        },
        [&](int) -> const AnsiString & { return found; });
}

TCompletion AutoCompleteChar(const std::vector<AnsiString> &items, TCompletionIndex &index,
                             const AnsiString &text, int selStart, int selLength,
                             const AnsiString &ch, TCodePageKind kind) {
    return Complete(
        text, selStart, selLength, ch, kind,
        [&](const AnsiString &p) { return index.FirstStartingWith(items, p, kind); },
        [&](int i) -> const AnsiString & { return items[static_cast<std::size_t>(i)]; });
}

void TCompletionIndex::Invalidate() {
    FValid = false;
    FTooLarge = false;
    FOrder.clear();
    FOrder.shrink_to_fit();
    FLowered.clear();
    FLowered.shrink_to_fit();
}

void TCompletionIndex::Appended(const std::vector<AnsiString> &items, std::size_t count) {
    if (!FValid || FTooLarge)
        return;
    // Positions in the list and offsets in the buffer are held in 32 bits; a list beyond that
    // (which no combo box holds) is looked up entry by entry instead.
    const std::size_t before = FOrder.size();
    for (std::size_t i = items.size() - count; i < items.size(); ++i) {
        const std::size_t offset = FLowered.size();
        if (offset + items[i].size() > UINT32_MAX || i > INT32_MAX) {
            FOrder.clear();
            FLowered.clear();
            FTooLarge = true;
            return;
        }
        AppendLowered(FLowered, items[i]);
        FOrder.push_back({static_cast<std::uint32_t>(offset),
                          static_cast<std::uint32_t>(items[i].size()), static_cast<int>(i)});
    }
    const auto less = [this](const TKey &a, const TKey &b) {
        const int c = Lowered(a).compare(Lowered(b));
        return c != 0 ? c < 0 : a.Index < b.Index;
    };
    const auto middle = FOrder.begin() + static_cast<std::ptrdiff_t>(before);
    std::sort(middle, FOrder.end(), less);
    std::inplace_merge(FOrder.begin(), middle, FOrder.end(), less);
}

int TCompletionIndex::FirstStartingWith(const std::vector<AnsiString> &items,
                                        const AnsiString &prefix, TCodePageKind kind) {
    if (!FValid) {
        FValid = true;
        FTooLarge = false;
        Appended(items, items.size());
    }
    const auto starts = [&](int i) {
        return StartsWithIgnoreAsciiCase(items[static_cast<std::size_t>(i)], prefix, kind);
    };
    if (FTooLarge) {
        for (std::size_t i = 0; i < items.size(); ++i)
            if (starts(static_cast<int>(i)))
                return static_cast<int>(i);
        return -1;
    }
    std::string lowered;
    AppendLowered(lowered, prefix);
    // The lowered entry compared with the lowered prefix over the prefix's length only: 0 for
    // every entry that begins with it, so that those form one run between the two bounds.
    const auto order = [&](const TKey &key) {
        return Lowered(key).substr(0, lowered.size()).compare(lowered);
    };
    const auto first = std::partition_point(FOrder.begin(), FOrder.end(),
                                            [&](const TKey &k) { return order(k) < 0; });
    const auto last =
        std::partition_point(first, FOrder.end(), [&](const TKey &k) { return order(k) == 0; });
    if (first == last)
        return -1;
    const int smallest = std::min_element(first, last, [](const TKey &a, const TKey &b) {
                             return a.Index < b.Index;
                         })->Index;
    if (starts(smallest))
        return smallest;
    // Lowering every letter also lowers one that the rule compares as it is (a trail byte, or a
    // byte after a lead byte cut off by the end of the prefix): the candidates are then tried
    // in the list's order.
    std::vector<int> candidates;
    for (auto it = first; it != last; ++it)
        candidates.push_back(it->Index);
    std::sort(candidates.begin(), candidates.end());
    for (const int i : candidates)
        if (starts(i))
            return i;
    return -1;
}
