// Ordered string lists and their list-file format: one entry per line, read with any line
// break (CR, LF, CR LF), a NUL byte ending the text, written with a line break after every entry.
#pragma once

#include "AnsiStrings.h"
#include "FileStreams.h"

#include <vector>

// An ordered list of strings. Concrete lists (TStringList, a combo box's items) supply storage.
class TStrings {
public:
    virtual ~TStrings() = default;

    virtual int Count() const = 0;
    virtual AnsiString Get(int index) const = 0;
    // Inserts at `index`; raises EStringListError when the list cannot take it.
    virtual void Insert(int index, const AnsiString &s) = 0;
    virtual void Delete(int index) = 0;
    virtual void Clear() = 0;

    AnsiString operator[](int index) const { return Get(index); }
    // Appends at the end and gives its index.
    int Add(const AnsiString &s);
    // Appends all of `items` at the end, in their order; a list that can take them in one step
    // (a combo box's drop-down) does so.
    virtual void AddStrings(std::vector<AnsiString> items);
    // Replaces the contents with those of `other`.
    void Assign(const TStrings &other);
    // Replaces the contents with the entries of `text` (the list-file reading rules).
    void SetText(const AnsiString &text);
    // The entries each followed by the platform line break.
    AnsiString Text() const;

    // Replaces the contents with the file's entries; raises EFOpenError with the path when
    // the file cannot be opened for reading.
    void LoadFromFile(const AnsiString &fileName);
    // Makes the entries the whole content of the file, replaced safely (WriteFileBytes): a new
    // file gets the permissions of `access`, an existing one keeps its own. EFCreateError when
    // it cannot be created, EWriteError when a write stops short; the old file stays then.
    void SaveToFile(const AnsiString &fileName, TNewFileAccess access = nfShared) const;

    // Splits `text` into entries by the list-file reading rules.
    static std::vector<AnsiString> ParseText(const AnsiString &text);
};

class TStringList : public TStrings {
public:
    int Count() const override { return static_cast<int>(FItems.size()); }
    AnsiString Get(int index) const override;
    void Insert(int index, const AnsiString &s) override;
    void Delete(int index) override;
    void Clear() override { FItems.clear(); }
    void AddStrings(std::vector<AnsiString> items) override;

private:
    std::vector<AnsiString> FItems;
};
