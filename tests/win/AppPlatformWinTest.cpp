// The main window's platform functions on Windows, under wine: the interpreter of the NT family,
// long names looked up on a real disk from their short (8.3) forms, and dropped names quoted so
// that the real cmd.exe, and a program it starts, get them unchanged.
#include "app/AppPlatform.h"
#include "common/Directories.h"
#include "common/TestFiles.h"
#include "console/ConsoleReDirect.h"
#include "rtl/FileStreams.h"
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

const AnsiString Hyo = "\x95\x5C"; // 表: second byte "\"
const AnsiString So = "\x83\x5C";  // ソ: second byte "\"

AnsiString ShortName(const AnsiString &path) {
    char buffer[MAX_PATH];
    const DWORD n = ::GetShortPathNameA(path.c_str(), buffer, MAX_PATH);
    return n > 0 && n < MAX_PATH ? AnsiString(buffer, n) : AnsiString();
}

TEST(Interpreter, TheNtFamilyRunsCmdExe) {
    EXPECT_TRUE(IsWinNT());
    EXPECT_EQ(InterpreterPrefix(), "cmd.exe /c ");
    // The directory argument of "cd " is taken lowered, as the names do not tell case apart.
    EXPECT_FALSE(CaseSensitiveFileNames());
    // Started by its full path in the system folder (a 64-bit program has no other to choose).
    char system[MAX_PATH];
    const UINT n = ::GetSystemDirectoryA(system, MAX_PATH);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(LowerAscii(InterpreterProgram()), LowerAscii(AnsiString(system, n) + "\\cmd.exe"));
    EXPECT_TRUE(FileExists(InterpreterProgram()));
}

// A folder whose stored name the code page cannot hold: the current directory and the long
// names are given by its short 8.3 name, which names the same folder, never by a look-alike.
TEST(LongPath, ANameTheCodePageCannotHoldKeepsItsShortForm) {
    CwdGuard guard;
    TempDir dir;
    const AnsiString root = ToLongPath(dir.Path());
    std::wstring wideRoot(MAX_PATH, L'\0');
    wideRoot.resize(::MultiByteToWideChar(CP_ACP, 0, root.c_str(), -1, wideRoot.data(), MAX_PATH) -
                    1);
    const std::wstring cafe = wideRoot + L"\\Café Folder";
    ASSERT_TRUE(::CreateDirectoryW(cafe.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW((wideRoot + L"\\Cafe Folder").c_str(), nullptr));
    WriteFileBytes(root + "\\Cafe Folder\\other.txt", "other");
    ASSERT_TRUE(::SetCurrentDirectoryW(cafe.c_str()));
    WriteFileBytes("x.txt", "x");
    const AnsiString current = GetCurrentDir();
    EXPECT_NE(current, root + "\\Cafe Folder");
    EXPECT_EQ(ReadFileBytes(current + "\\x.txt"), "x");
    // The folders on the way have long names the code page holds, which come back.
    EXPECT_EQ(ToLongPath(current + "\\X.TXT"), root + "\\" + ExtractFileName(current) + "\\x.txt");
    EXPECT_EQ(ToLongPath(root + "\\cafe folder\\OTHER.txt"), root + "\\Cafe Folder\\other.txt");
}

TEST(LongPath, ShortAndLowerCaseNamesBecomeTheNamesOnDisk) {
    CwdGuard guard;
    TempDir dir;
    const AnsiString folder = dir / "Long Folder Name";
    const AnsiString file = folder + "\\Another Long File.text";
    const AnsiString dbcsFolder = dir / (Hyo + So + " Folder");
    ASSERT_TRUE(::CreateDirectoryA(folder.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryA(dbcsFolder.c_str(), nullptr));
    WriteFileBytes(file, "x");
    WriteFileBytes(dbcsFolder + "\\" + So + ".txt", "x");
    const AnsiString root = ToLongPath(dir.Path());

    const AnsiString shortFile = ShortName(file);
    ASSERT_FALSE(shortFile.empty());
    ASSERT_NE(shortFile, file) << "the disk gives no short names";
    ChDir(folder);
    struct Case {
        AnsiString path;
        AnsiString expected;
    };
    const Case cases[] = {
        {shortFile, root + "\\Long Folder Name\\Another Long File.text"},
        // The drive letter keeps the case it was given.
        {LowerAscii(file), "c" + root.substr(1) + "\\Long Folder Name\\Another Long File.text"},
        {"another long file.TEXT", root + "\\Long Folder Name\\Another Long File.text"},
        {"..\\long folder name\\", root + "\\Long Folder Name"},
        {ShortName(dbcsFolder) + "\\" + So + ".TXT",
         root + "\\" + Hyo + So + " Folder\\" + So + ".txt"},
        {file + "\\missing\\..\\Tail", root + "\\Long Folder Name\\Another Long File.text\\Tail"},
        {folder + "\\missing\\more", root + "\\Long Folder Name\\missing\\more"},
        {"C:\\", "C:"},
        {"\\\\server\\share\\PROGRA~1", "\\\\server\\share\\PROGRA~1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ToLongPath(c.path), c.expected);
    }
}

// Names with every character that cmd.exe gives a meaning outside quotes, double-byte names
// whose second bytes are "\", blanks: quoted as dropped, they reach cmd.exe's own "type" and a
// program it starts byte for byte.
TEST(DroppedNames, QuotedNamesReachCmdAndItsProgramsUnchanged) {
    TempDir dir;
    const AnsiString names[] = {
        "plain.txt",
        "two  blanks.txt",
        "a&b^c(d)e;f,g=h!i'j`k@l#m$n[o]p{q}r~s+t.txt",
        Hyo + So + " " + So + Hyo + ".txt",
        "&& exit 3 & .txt",
    };
    const AnsiString child = ExeFolder() + "win_test_child.exe";
    for (const AnsiString &name : names) {
        SCOPED_TRACE(AnsiToUtf8(name));
        const AnsiString path = dir / name;
        WriteFileBytes(path, "content of " + name);
        const AnsiString quoted = "\"" + QuoteDroppedPath(path) + "\"";
        AnsiString output, error;
        RunRedirected(InterpreterPrefix() + "type " + quoted, output, error, {});
        EXPECT_EQ(output, "content of " + name);
        EXPECT_EQ(error, "");
        RunRedirected(InterpreterPrefix() + child + " args " + quoted + " next", output, error, {});
        EXPECT_EQ(output, path + "\r\nnext\r\n");
        EXPECT_EQ(error, "");
    }
}

// A "%" would still be expanded by cmd.exe inside the quotes, so a name holding one is refused
// (the error display shows it) rather than handed on changed; so is a quote or a line break.
TEST(DroppedNames, NamesCmdWouldChangeAreRefused) {
    TempDir dir;
    const AnsiString expanding = dir / "a%OS%b.txt";
    WriteFileBytes(expanding, "x");
    // What the refusal prevents: quoted as it stands, the name names another file.
    AnsiString output, error;
    RunRedirected(InterpreterPrefix() + "type \"" + expanding + "\"", output, error, {});
    EXPECT_EQ(output, "");
    EXPECT_NE(error, "");

    for (const AnsiString &name :
         {expanding, dir / "100%.txt", dir / "q\"uote", dir / "line\r\nbreak", dir / "lf\nonly"}) {
        SCOPED_TRACE(name);
        try {
            QuoteDroppedPath(name);
            ADD_FAILURE() << "not refused";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(),
                      "%、\" または改行を含むファイル名はコマンドラインに追加できません: " + name);
        }
    }
}

} // namespace
