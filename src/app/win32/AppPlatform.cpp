// What the main window needs of Windows: the interpreter of the system's family, names looked up
// with FindFirstFileA, and dropped names quoted for cmd.exe.
#include "app/AppPlatform.h"
#include "app/win32/InterpreterProgram.h"

#include "rtl/LongPath.h"
#include "rtl/SysUtils.h"
#include "rtl/win32/CodePageText.h"

#include <windows.h>

#include <cstdio>
#include <string>

bool IsWinNT() {
    // The record of the ANSI call is 148 bytes; the call fills in the platform.
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    return ::GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

AnsiString InterpreterPrefix() {
    return IsWinNT() ? "cmd.exe /c " : "command.com /c ";
}

namespace {

// The system folder the interpreter comes from. A 32-bit program on 64-bit Windows sees the
// 32-bit folder (SysWOW64) under the system folder's name; its "Sysnative" alias is the 64-bit
// one, whose cmd.exe is the one the user's own console runs, with every tool of System32 found
// (several have no 32-bit build). The alias exists only for 32-bit programs, and only on
// systems that have it, so it is taken when it holds cmd.exe.
std::wstring NtSystemFolder() {
    using TIsWow64Process = BOOL(WINAPI *)(HANDLE, PBOOL);
    // Looked up, not imported: systems before XP SP2 do not have it.
    const auto isWow64 = reinterpret_cast<TIsWow64Process>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"kernel32.dll"), "IsWow64Process")));
    BOOL wow64 = FALSE;
    if (isWow64 && isWow64(::GetCurrentProcess(), &wow64) && wow64) {
        wchar_t windows[MAX_PATH];
        const UINT n = ::GetSystemWindowsDirectoryW(windows, MAX_PATH);
        if (n > 0 && n < MAX_PATH) {
            std::wstring native = windows;
            if (native.back() != L'\\')
                native += L'\\';
            native += L"Sysnative";
            if (::GetFileAttributesW((native + L"\\cmd.exe").c_str()) != INVALID_FILE_ATTRIBUTES)
                return native;
        }
    }
    std::wstring folder(MAX_PATH, L'\0');
    for (;;) {
        const UINT n = ::GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
        if (n == 0) {
            const DWORD code = ::GetLastError();
            throw EOSError(code, SysErrorMessage(code));
        }
        if (n < folder.size()) {
            folder.resize(n);
            return folder;
        }
        folder.resize(n);
    }
}

AnsiString &InterpreterProgramForTesting() {
    static AnsiString path;
    return path;
}

} // namespace

void SetInterpreterProgramForTesting(const AnsiString &path) {
    InterpreterProgramForTesting() = path;
}

AnsiString InterpreterProgram() {
    if (!InterpreterProgramForTesting().empty())
        return InterpreterProgramForTesting();
    if (!IsWinNT()) {
        // The 9x family has no wide functions; its command.com lies in the Windows folder.
        char windows[MAX_PATH];
        const UINT n = ::GetWindowsDirectoryA(windows, MAX_PATH);
        if (n == 0 || n >= MAX_PATH) {
            const DWORD code = ::GetLastError();
            throw EOSError(code, SysErrorMessage(code));
        }
        AnsiString path(windows, n);
        if (path.back() != '\\')
            path += '\\';
        return path + "COMMAND.COM";
    }
    std::wstring folder = NtSystemFolder();
    if (folder.back() != L'\\')
        folder += L'\\';
    return ExactPathFromWide(folder + L"cmd.exe");
}

bool CaseSensitiveFileNames() {
    return false;
}

AnsiString ExpandHomeFolder(const AnsiString &path) {
    // cmd.exe gives "~" no meaning: a folder may be called so.
    return path;
}

AnsiString ToLongPath(const AnsiString &path) {
    // Each name as stored on disk, read in UTF-16: a stored name the code page cannot hold
    // exactly is kept in its short 8.3 form, else as it was given (the ANSI search would hand
    // over a look-alike, another folder).
    return LongPathWalk(ExpandFileName(path), [](const AnsiString &p) -> std::optional<AnsiString> {
        WIN32_FIND_DATAW found;
        const HANDLE search = ::FindFirstFileW(WideFromCodePage(p).c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return std::nullopt;
        ::FindClose(search);
        TAnsiText name = AnsiFromWideChecked(found.cFileName);
        if (name.Exact())
            return std::move(name.Text);
        TAnsiText shortName = AnsiFromWideChecked(found.cAlternateFileName);
        if (found.cAlternateFileName[0] && shortName.Exact())
            return std::move(shortName.Text);
        return std::nullopt;
    });
}

AnsiString QuoteDroppedPath(const AnsiString &path) {
    // Between double quotes cmd.exe takes every character as it stands except "%", with which
    // it still expands variables ("%PATH%"); a lone one pairs with one typed later on the line.
    // No escape works inside quotes, so such a name, and one holding a quote or a line break
    // (which Windows names cannot, but a name from another system's disk may), is refused.
    // None of the four is ever the second byte of a double-byte character.
    if (path.find_first_of("%\"\r\n") != AnsiString::npos)
        throw Exception("%、\" または改行を含むファイル名はコマンドラインに追加できません: " +
                        AnsiToUtf8(path));
    return path;
}

std::vector<AnsiString> ProgramArgumentsFrom(int, char **) {
    // The C runtime's own splitting (backslashes before quotes) is not the rule Windows programs
    // follow for their arguments; the line is split here instead. It is read in UTF-16: the
    // ANSI line the system makes puts look-alikes or "?" in place of what the code page lacks,
    // and the argument is a path the window changes to.
    const std::wstring wide = ::GetCommandLineW();
    const TAnsiText line = AnsiFromWideChecked(wide);
    std::vector<AnsiString> args;
    if (line.Exact()) {
        args = SplitCommandLine(line.Text);
    } else {
        // Split in UTF-8, whose bytes below 0x80 are only ASCII characters (the rule looks at
        // blanks, control characters and quotes alone); each argument is then taken in a form
        // the code page holds exactly, a path by its short 8.3 name.
        const std::vector<AnsiString> utf8 =
            SplitCommandLine(AnsiFromWideChecked(wide, CP_UTF8).Text);
        for (std::size_t i = 0; i < utf8.size(); ++i) {
            // The program's own name, first, is dropped below.
            if (i == 0) {
                args.emplace_back();
                continue;
            }
            try {
                args.push_back(ExactPathFromWide(WideFromCodePage(utf8[i], CP_UTF8)));
            } catch (const ECodePageError &e) {
                // Not a path of any exact name: left out rather than taken for another one.
                std::fprintf(stderr, "quellun: %s\n", e.what());
            }
        }
    }
    if (!args.empty())
        args.erase(args.begin());
    return args;
}
