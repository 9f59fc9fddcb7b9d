// A program named cmd.exe planted where a user may have unpacked one (the current folder, the
// program's own folder): when started it leaves a mark beside itself and says so. The window
// must never start it.
#include <windows.h>

#include <string>

int main() {
    wchar_t self[MAX_PATH];
    const DWORD n = ::GetModuleFileNameW(nullptr, self, MAX_PATH);
    std::wstring mark(self, n);
    mark.resize(mark.find_last_of(L'\\') + 1);
    mark += L"planted-cmd-ran";
    const HANDLE file = ::CreateFileW(mark.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE)
        ::CloseHandle(file);
    const char text[] = "the planted cmd.exe ran\r\n";
    DWORD written = 0;
    ::WriteFile(::GetStdHandle(STD_OUTPUT_HANDLE), text, sizeof text - 1, &written, nullptr);
    return 0;
}
