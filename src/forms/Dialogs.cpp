// The toolkit-independent part of the file dialogs: reading the filter.
#include "Dialogs.h"

// Splits the filter at each "|", then pairs the parts in turn as text and patterns; an odd last
// part gets empty patterns. Example: "A|*.a|B" gives ("A", "*.a") and ("B", "").
std::vector<TSaveDialog::TFilterEntry> TSaveDialog::ParseFilter(const AnsiString &filter) {
    std::vector<AnsiString> parts;
    std::size_t start = 0;
    // With "<=", a trailing "|" still yields a final empty part.
    while (start <= filter.size()) {
        const std::size_t bar = FindCharFrom('|', filter, start);
        if (bar == AnsiString::npos) {
            parts.push_back(filter.substr(start));
            break;
        }
        parts.push_back(filter.substr(start, bar - start));
        start = bar + 1;
    }
    std::vector<TFilterEntry> entries;
    // An empty filter would otherwise give one entry with empty text.
    if (filter.empty())
        return entries;
    for (std::size_t i = 0; i < parts.size(); i += 2)
        entries.push_back({parts[i], i + 1 < parts.size() ? parts[i + 1] : AnsiString()});
    return entries;
}

TSaveDialog::TSaveDialog(TComponent *AOwner) : TComponent(AOwner) {}
