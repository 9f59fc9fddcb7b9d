// String lists and the list-file format: any line break is read, the platform's is written.
#include "Classes.h"

#include "FileStreams.h"
#include "SysUtils.h"

#include <iterator>

// The index is Count() before the insert, and the insert goes through the virtual Insert, so each
// concrete list's own bounds check and storage apply.
int TStrings::Add(const AnsiString &s) {
    const int index = Count();
    Insert(index, s);
    return index;
}

// The base class appends one entry at a time through Add; a list that can take the whole vector at
// once overrides this.
void TStrings::AddStrings(std::vector<AnsiString> items) {
    for (const AnsiString &s : items)
        Add(s);
}

void TStrings::Assign(const TStrings &other) {
    // Without this check, Clear would empty `other` before its entries were copied.
    if (&other == this)
        return;
    Clear();
    const int n = other.Count();
    std::vector<AnsiString> items;
    items.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i)
        items.push_back(other.Get(i));
    AddStrings(std::move(items));
}

void TStrings::SetText(const AnsiString &text) {
    Clear();
    AddStrings(ParseText(text));
}

// Every entry, the last one included, gets a line break after it, and an empty list gives "". For
// example, {"a","b"} on Linux gives "a\nb\n".
AnsiString TStrings::Text() const {
    AnsiString result;
    const AnsiString &lineBreak = LineBreak();
    const int n = Count();
    for (int i = 0; i < n; ++i) {
        result += Get(i);
        result += lineBreak;
    }
    return result;
}

void TStrings::LoadFromFile(const AnsiString &fileName) {
    SetText(ReadFileBytes(fileName));
}

void TStrings::SaveToFile(const AnsiString &fileName, TNewFileAccess access) const {
    WriteFileBytes(fileName, Text(), access);
}

std::vector<AnsiString> TStrings::ParseText(const AnsiString &text) {
    std::vector<AnsiString> entries;
    const std::size_t n = text.size();
    std::size_t i = 0;
    // For example, "a\r\n\nb" gives "a", "", "b". A final line break adds no empty entry, so "a\n"
    // gives just "a", and text written by Text() reads back as the same list.
    while (i < n && text[i] != '\0') {
        const std::size_t start = i;
        while (i < n && text[i] != '\n' && text[i] != '\r' && text[i] != '\0')
            ++i;
        entries.push_back(text.substr(start, i - start));
        // One CR, then one LF: CR LF, CR and LF each end the entry. A NUL stays, and ends the
        // whole text at the loop's test.
        if (i < n && text[i] == '\r')
            ++i;
        if (i < n && text[i] == '\n')
            ++i;
    }
    return entries;
}

void TStringList::AddStrings(std::vector<AnsiString> items) {
    // An empty list takes the vector whole, moved in rather than copied.
    if (FItems.empty()) {
        FItems = std::move(items);
        return;
    }
    FItems.reserve(FItems.size() + items.size());
    std::move(items.begin(), items.end(), std::back_inserter(FItems));
}

AnsiString TStringList::Get(int index) const {
    if (index < 0 || index >= Count())
        throw Exception(Format("リストのインデックスが範囲を超えています (%d)", index));
    return FItems[static_cast<std::size_t>(index)];
}

void TStringList::Insert(int index, const AnsiString &s) {
    // Unlike Get and Delete, Insert accepts index == Count(), which appends.
    if (index < 0 || index > Count())
        throw EStringListError();
    FItems.insert(FItems.begin() + index, s);
}

void TStringList::Delete(int index) {
    if (index < 0 || index >= Count())
        throw Exception(Format("リストのインデックスが範囲を超えています (%d)", index));
    FItems.erase(FItems.begin() + index);
}
