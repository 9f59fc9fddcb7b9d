// Win32 backend of the save dialog: the system's own (GetSaveFileNameW), with the filter, the
// entry and the name chosen last, the initial folder, and the platform defaults otherwise
// (resizable, no read-only box); the user is not asked before an existing file is replaced.
#include "Win32Native.h"

#include "forms/Dialogs.h"
#include "forms/Forms.h"
#include "rtl/SysUtils.h"
#include "rtl/win32/CodePageText.h"

#include <commdlg.h>

#include <algorithm>

using namespace w32;

bool TSaveDialog::Execute() {
    // The filter as the system takes it: display text and patterns in turn, each ending with a
    // NUL, and one more NUL at the end.
    std::wstring filter;
    const std::vector<TFilterEntry> entries = ParseFilter(FFilter);
    for (const TFilterEntry &e : entries) {
        filter += WideFromUtf8(e.Text);
        filter += L'\0';
        filter += WideFromUtf8(e.Patterns);
        filter += L'\0';
    }
    filter += L'\0';

    // Room for a long path; the name chosen last is offered again.
    std::wstring file = WideFromAnsi(FFileName);
    file.resize(std::max<std::size_t>(file.size() + 1, 32768), L'\0');
    const std::wstring initialDir = WideFromAnsi(FInitialDir);
    const std::wstring title = WideFromUtf8(FTitle);
    const std::wstring defaultExt = WideFromUtf8(FDefaultExt);

    OPENFILENAMEW ofn{};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = ::GetActiveWindow();
    if (!ofn.hwndOwner && Application && Application->MainForm() &&
        Application->MainForm()->HandleAllocated())
        ofn.hwndOwner = Application->MainForm()->Native()->hwnd;
    ofn.lpstrFilter = entries.empty() ? nullptr : filter.c_str();
    ofn.nFilterIndex = static_cast<DWORD>(
        std::clamp(FFilterIndex, 1, std::max(static_cast<int>(entries.size()), 1)));
    ofn.lpstrFile = file.data();
    ofn.nMaxFile = static_cast<DWORD>(file.size());
    ofn.lpstrInitialDir = initialDir.empty() ? nullptr : initialDir.c_str();
    ofn.lpstrTitle = title.empty() ? nullptr : title.c_str();
    ofn.lpstrDefExt = defaultExt.empty() ? nullptr : defaultExt.c_str();
    ofn.Flags = OFN_EXPLORER | OFN_ENABLESIZING | OFN_HIDEREADONLY;
    if (!::GetSaveFileNameW(&ofn))
        return false;
    // A name the code page cannot hold exactly would be written as another file ("café.txt" as
    // "cafe.txt"): it is refused, and the name chosen before stays.
    const std::wstring chosen = file.c_str();
    char32_t unheld = 0;
    AnsiString name = AnsiFromWide(chosen, unheld);
    if (unheld)
        throw ECodePageError::ChosenFileName(unheld, AnsiFromWideChecked(chosen, CP_UTF8).Text);
    FFileName = std::move(name);
    FFilterIndex = static_cast<int>(ofn.nFilterIndex);
    return true;
}
