// Directories, the executable's own path, path expansion and file checks through the ANSI
// functions of kernel32, so that names move as bytes of the system's code page.
#include "rtl/SysUtils.h"
#include "rtl/win32/CodePageText.h"

#include <windows.h>

#include <string>
#include <vector>

namespace {

[[noreturn]] void RaiseLastOSError() {
    const DWORD code = ::GetLastError();
    throw EOSError(code, SysErrorMessage(code));
}

// Calls `get(buffer, size)`, which answers like GetCurrentDirectoryA and GetFullPathNameA: the
// length of the text when it fitted, else the size it needs (its NUL included), 0 on failure.
template <typename TGet> bool GrowingCall(TGet get, AnsiString &result) {
    std::vector<char> buffer(MAX_PATH);
    for (;;) {
        const DWORD n = get(buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            return false;
        if (n < buffer.size()) {
            result.assign(buffer.data(), n);
            return true;
        }
        buffer.resize(n);
    }
}

} // namespace

// The short form helps because volumes that make them give every file and folder one in ASCII.
// Bytes that name another folder ("José" read as "Jose") must never become a path the program
// uses.
AnsiString ExactPathFromWide(const std::wstring &wide) {
    TAnsiText path = AnsiFromWideChecked(wide);
    if (path.Exact())
        return std::move(path.Text);
    std::wstring shortPath(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetShortPathNameW(wide.c_str(), shortPath.data(),
                                            static_cast<DWORD>(shortPath.size()));
        if (n == 0) {
            shortPath.clear();
            break;
        }
        if (n < shortPath.size()) {
            shortPath.resize(n);
            break;
        }
        shortPath.resize(n);
    }
    if (!shortPath.empty()) {
        TAnsiText shortened = AnsiFromWideChecked(shortPath);
        if (shortened.Exact())
            return std::move(shortened.Text);
    }
    throw ECodePageError::Folder(path.Unheld, AnsiFromWideChecked(wide, CP_UTF8).Text);
}

namespace {

DWORD Attributes(const AnsiString &path) {
    return ::GetFileAttributesA(path.c_str());
}

} // namespace

AnsiString SysErrorMessage(unsigned code) {
    // The system's text in its default language, into the 256 bytes the error display was made
    // for; a text that does not fit, or a code without text, gives an empty message.
    char buffer[256] = {};
    const DWORD n =
        ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code,
                         MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), buffer, sizeof buffer, nullptr);
    return TrimSysErrorText(AnsiString(buffer, n));
}

AnsiString GetCurrentDir() {
    // Read in UTF-16 and given in a form the code page holds exactly (ExactPathFromWide): the
    // ANSI call gives a folder the program was started in with look-alikes or "?" in its name,
    // which the prompt would show and a change back to it would miss. A folder with no exact
    // form raises ECodePageError.
    std::wstring dir(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = ::GetCurrentDirectoryW(static_cast<DWORD>(dir.size()), dir.data());
        if (n == 0)
            RaiseLastOSError();
        if (n < dir.size()) {
            dir.resize(n);
            return ExactPathFromWide(dir);
        }
        dir.resize(n);
    }
}

void ChDir(const AnsiString &path) {
    // The system's own code goes into the error: 2, 3 and 5 are the causes the table names.
    if (!::SetCurrentDirectoryA(path.c_str()))
        throw EInOutError(static_cast<int>(::GetLastError()));
}

AnsiString ExeFileName() {
    // Read in UTF-16 and converted exactly (ExactPathFromWide): the ANSI call would hand over a
    // folder whose name the code page cannot hold with look-alikes or "?" in it. GetModuleFileNameW
    // cuts the name to the buffer and gives its size back when it did.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            ::GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
        if (n == 0)
            RaiseLastOSError();
        if (n < buffer.size()) {
            buffer.resize(n);
            return ExactPathFromWide(buffer);
        }
        buffer.resize(buffer.size() * 2);
    }
}

AnsiString ExpandFileName(const AnsiString &path) {
    AnsiString full;
    if (path.empty() ||
        !GrowingCall(
            [&](char *b, DWORD n) { return ::GetFullPathNameA(path.c_str(), n, b, nullptr); },
            full))
        return AnsiString();
    return full;
}

bool FileExists(const AnsiString &path) {
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool DirectoryExists(const AnsiString &path) {
    const DWORD attributes = Attributes(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool CreateDir(const AnsiString &path) {
    return ::CreateDirectoryA(path.c_str(), nullptr) != 0;
}

AnsiString UserSettingsFolder(const AnsiString &programName) {
    // The roaming application data of the user's profile, as the system sets %APPDATA% at
    // log-on. Systems without profiles (the 9x family) set none, and the settings stay beside
    // the program there. The value is read in UTF-16 and converted exactly (ExactPathFromWide): the
    // ANSI call's length counts characters, not bytes, on some systems (wine), which cuts a
    // double-byte name short, and it hands over a name the code page cannot hold with
    // look-alikes in it.
    std::wstring wide(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            ::GetEnvironmentVariableW(L"APPDATA", wide.data(), static_cast<DWORD>(wide.size()));
        if (n == 0)
            return {};
        if (n < wide.size()) {
            wide.resize(n);
            break;
        }
        wide.resize(n);
    }
    AnsiString folder = ExactPathFromWide(wide);
    if (ExtractFilePath(folder).size() != folder.size())
        folder += '\\';
    return folder + programName + "\\";
}
