// The modal save-file dialog: a filter of "text|pattern" pairs, the entry and full path chosen,
// and an initial folder; the user is not asked before an existing file is replaced.
#pragma once

#include "Controls.h"

#include <vector>

class TSaveDialog : public TComponent {
public:
    explicit TSaveDialog(TComponent *AOwner);

    // "ﾃｷｽﾄ(*.txt)|*.txt|全てのファイル(*.*)|*.*": display text and pattern(s) (";"-separated)
    // in turn, separated by "|".
    const AnsiString &Filter() const { return FFilter; }
    void SetFilter(const AnsiString &filter) { FFilter = filter; }
    // 1-based; after a confirmed dialog, the entry that was selected in it.
    int FilterIndex() const { return FFilterIndex; }
    void SetFilterIndex(int index) { FFilterIndex = index; }
    const AnsiString &InitialDir() const { return FInitialDir; }
    void SetInitialDir(const AnsiString &dir) { FInitialDir = dir; }
    // After a confirmed dialog, the full path chosen, exactly as chosen.
    const AnsiString &FileName() const { return FFileName; }
    void SetFileName(const AnsiString &name) { FFileName = name; }
    // Empty: the platform's default title.
    const AnsiString &Title() const { return FTitle; }
    void SetTitle(const AnsiString &title) { FTitle = title; }
    // Without a leading "."; empty: no extension is added by the dialog.
    const AnsiString &DefaultExt() const { return FDefaultExt; }
    void SetDefaultExt(const AnsiString &ext) { FDefaultExt = ext; }

    // Modal; true when the user confirmed a name, false on cancel.
    bool Execute();

    // The filter's entries: (display text, patterns) pairs.
    struct TFilterEntry {
        AnsiString Text;
        AnsiString Patterns;
    };
    static std::vector<TFilterEntry> ParseFilter(const AnsiString &filter);

private:
    AnsiString FFilter, FInitialDir, FFileName, FTitle, FDefaultExt;
    int FFilterIndex = 1;
};
