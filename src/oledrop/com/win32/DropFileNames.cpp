// Dropped names as the system gives them, in UTF-16, converted to the code page exactly or not
// at all: the ANSI call would hand over "cafe.txt" for "café.txt", another file.
#include "oledrop/com/ComTypes.h"

#include "rtl/win32/CodePageText.h"

std::string DragQueryFileName(HDROP hDrop, UINT iFile, char32_t &unheld, std::string &utf8) {
    // Asked for its length first, so that a path of any length arrives whole.
    const UINT length = ::DragQueryFileW(hDrop, iFile, nullptr, 0);
    std::wstring name(static_cast<std::size_t>(length) + 1, L'\0');
    name.resize(::DragQueryFileW(hDrop, iFile, name.data(), length + 1));
    TAnsiText converted = AnsiFromWideChecked(name);
    unheld = converted.Unheld;
    utf8 = AnsiFromWideChecked(name, CP_UTF8).Text;
    return std::move(converted.Text);
}
