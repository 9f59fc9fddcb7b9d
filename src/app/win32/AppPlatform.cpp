// What the main window needs of Windows: the interpreter of the system's family, names looked up
// with FindFirstFileA, and dropped names quoted for cmd.exe.
#include "app/AppPlatform.h"

#include "rtl/LongPath.h"
#include "rtl/SysUtils.h"

#include <windows.h>

bool IsWinNT() {
    // The record of the ANSI call is 148 bytes; the call fills in the platform.
    OSVERSIONINFOA info{};
    info.dwOSVersionInfoSize = sizeof info;
    return ::GetVersionExA(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

AnsiString InterpreterPrefix() {
    return IsWinNT() ? "cmd.exe /c " : "command.com /c ";
}

bool CaseSensitiveFileNames() {
    return false;
}

AnsiString ExpandHomeFolder(const AnsiString &path) {
    // cmd.exe gives "~" no meaning: a folder may be called so.
    return path;
}

AnsiString ToLongPath(const AnsiString &path) {
    return LongPathWalk(ExpandFileName(path), [](const AnsiString &p) -> std::optional<AnsiString> {
        WIN32_FIND_DATAA found;
        const HANDLE search = ::FindFirstFileA(p.c_str(), &found);
        if (search == INVALID_HANDLE_VALUE)
            return std::nullopt;
        ::FindClose(search);
        return AnsiString(found.cFileName);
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
    // follow for their arguments; the line is split here instead.
    std::vector<AnsiString> args = SplitCommandLine(::GetCommandLineA());
    if (!args.empty())
        args.erase(args.begin());
    return args;
}
