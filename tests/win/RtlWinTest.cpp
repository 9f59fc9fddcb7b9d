// The Win32 side of the runtime library under wine, against real files: the text conventions,
// folders whose Shift-JIS names hold a "\" as second byte, directory changes with the system's
// own error codes and texts, the executable's path, path expansion and the file checks.
#include "common/Directories.h"
#include "common/TestFiles.h"
#include "rtl/Classes.h"
#include "rtl/FileStreams.h"
#include "rtl/SysUtils.h"
#include "rtl/win32/CodePageText.h"
#include "rtl/win32/UniqueHandle.h"

#include <gtest/gtest.h>

#include <windows.h>

namespace {

const AnsiString Hyo = "\x95\x5C"; // 表: second byte "\"
const AnsiString So = "\x83\x5C";  // ソ: second byte "\"

// Folders and files made through the ANSI functions, so their names are the code page's bytes.
void MakeFolder(const AnsiString &path) {
    ASSERT_TRUE(::CreateDirectoryA(path.c_str(), nullptr)) << path << ": " << ::GetLastError();
}

void MakeFile(const AnsiString &path, const AnsiString &content) {
    UniqueHandle file(::CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(file.Valid()) << path;
    DWORD written = 0;
    ASSERT_TRUE(::WriteFile(file.Get(), content.data(), static_cast<DWORD>(content.size()),
                            &written, nullptr));
}

TEST(Platform, WindowsConventions) {
    EXPECT_EQ(SystemCodePageKind(), TCodePageKind::Dbcs932);
    EXPECT_EQ(PathDelimiters(), "\\:");
    EXPECT_EQ(PathDelim(), '\\');
    EXPECT_EQ(LineBreak(), "\r\n");
    // The defaults follow the platform: "\" and ":" end folders, searched by characters.
    EXPECT_EQ(ChangeFileExt("C:\\a.b" + Hyo, ".ini"), "C:\\a.ini");
    EXPECT_EQ(ExtractFilePath("C:\\x\\" + So), "C:\\x\\");
    EXPECT_EQ(ExtractFilePath("C:name"), "C:");
    EXPECT_EQ(LowerAscii("CD \x83\x41"
                         "B"),
              "cd \x83\x41"
              "b");
}

// Real folders 表\ソ: found, entered and cut where their names end, never at a second byte.
TEST(DoubleByteNames, FoldersWithBackslashTrailBytes) {
    CwdGuard guard;
    TempDir dir;
    const AnsiString outer = dir / Hyo;
    const AnsiString inner = outer + "\\" + So;
    const AnsiString file = inner + "\\" + Hyo + ".txt";
    MakeFolder(outer);
    MakeFolder(inner);
    MakeFile(file, "x");

    EXPECT_TRUE(DirectoryExists(outer));
    EXPECT_TRUE(DirectoryExists(inner));
    EXPECT_TRUE(FileExists(file));
    EXPECT_FALSE(FileExists(inner));
    EXPECT_EQ(ExtractFilePath(file), inner + "\\");
    EXPECT_EQ(ChangeFileExt(file, ".ini"), inner + "\\" + Hyo + ".ini");
    // Cut byte by byte, the folder part ends inside ソ and names nothing on disk.
    const AnsiString byteWise = ExtractFilePath(file, "\\:", TCodePageKind::SingleByte);
    EXPECT_NE(byteWise, inner + "\\");
    EXPECT_FALSE(DirectoryExists(byteWise));

    ChDir(ExtractFilePath(file));
    EXPECT_EQ(GetCurrentDir(), inner);
    EXPECT_EQ(ExpandFileName(Hyo + ".txt"), file);
    EXPECT_EQ(ExpandFileName(".."), outer);
    ChDir("..");
    EXPECT_EQ(GetCurrentDir(), outer);

    // A list file in such a folder: written with CR LF, read back whole.
    TStringList list;
    list.Add("cd " + So);
    list.Add("dir " + Hyo);
    list.SaveToFile(inner + "\\cmdList.ini");
    EXPECT_EQ(ReadFileBytes(inner + "\\cmdList.ini"), "cd " + So + "\r\ndir " + Hyo + "\r\n");
    TStringList loaded;
    loaded.LoadFromFile(inner + "\\cmdList.ini");
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded[0], "cd " + So);
    EXPECT_EQ(loaded[1], "dir " + Hyo);
}

// The system's code goes into the error unchanged; the message is the table's for 2 and 3 and
// "I/O エラー (%d)" for the others. The directory stays where it was.
TEST(Directories, ChDirFailuresCarryTheSystemsCode) {
    CwdGuard guard;
    TempDir dir;
    MakeFile(dir / "file.txt", "x");
    ChDir(dir.Path());
    const AnsiString before = GetCurrentDir();
    ExpectChDirRefused({
        {dir / "missing", ERROR_FILE_NOT_FOUND, "ファイルが見つかりません"},
        {dir / "missing\\below", ERROR_PATH_NOT_FOUND, "不正なファイル名です"},
        {dir / "file.txt", ERROR_DIRECTORY, "I/O エラー (267)"},
        {dir / "file.txt\\below", ERROR_PATH_NOT_FOUND, "不正なファイル名です"},
        {dir / "*", ERROR_INVALID_NAME, "I/O エラー (123)"},
        {"q:\\", ERROR_PATH_NOT_FOUND, "不正なファイル名です"},
    });

    // "cd " with nothing after it hands an empty name to the system, which refuses it.
    try {
        ChDir("");
        ADD_FAILURE() << "no error";
    } catch (const EInOutError &e) {
        EXPECT_NE(e.ErrorCode, 0);
        EXPECT_EQ(e.Message(), InOutErrorMessage(e.ErrorCode));
    }
    EXPECT_EQ(GetCurrentDir(), before);
}

TEST(Directories, ChDirAndGetCurrentDir) {
    CwdGuard guard;
    TempDir dir;
    MakeFolder(dir / "sub dir");
    ChDir(dir / "sub dir");
    EXPECT_EQ(GetCurrentDir(), dir / "sub dir");
    ChDir("..");
    EXPECT_EQ(GetCurrentDir(), dir.Path());

    // As deep as a current directory may be (MAX_PATH less room for a file name).
    AnsiString deep = dir.Path();
    while (deep.size() + 21 < MAX_PATH - 12) {
        deep += "\\" + AnsiString(20, 'd');
        MakeFolder(deep);
    }
    ChDir(deep);
    EXPECT_EQ(GetCurrentDir(), deep);
}

TEST(ExecutablePath, NamesThisTestProgram) {
    const AnsiString exe = ExeFileName();
    ASSERT_GT(exe.size(), 3u);
    EXPECT_EQ(exe.substr(1, 2), ":\\");
    EXPECT_TRUE(FileExists(exe));
    EXPECT_EQ(ExtractFilePath(exe) + "win_rtl_test.exe", exe);
    EXPECT_EQ(ExeFolder(), ExtractFilePath(exe));
    EXPECT_TRUE(DirectoryExists(ExeFolder()));
}

TEST(Expansion, ExpandFileNameIsTheSystemsFullPath) {
    CwdGuard guard;
    TempDir dir;
    ChDir(dir.Path());
    const AnsiString cwd = GetCurrentDir();
    struct Case {
        AnsiString path;
        AnsiString expected;
    };
    const Case cases[] = {
        {"a\\b", cwd + "\\a\\b"},
        {"a/b/../c", cwd + "\\a\\c"},
        {".", cwd},
        {"x\\", cwd + "\\x\\"},
        {"C:\\x\\.\\y\\..\\z", "C:\\x\\z"},
        {"\\\\server\\share\\p", "\\\\server\\share\\p"},
        {"", ""},
        // The ANSI function takes no name longer than MAX_PATH.
        {AnsiString(300, 'n'), ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ExpandFileName(c.path), c.expected);
    }
}

TEST(FileChecks, FilesFoldersAndMissingNames) {
    TempDir dir;
    MakeFile(dir / "file", "");
    MakeFolder(dir / "folder");
    struct Case {
        AnsiString name;
        bool file;
        bool folder;
    };
    const Case cases[] = {
        {"file", true, false},     {"FILE", true, false},     {"folder", false, true},
        {"missing", false, false}, {"folder\\", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(FileExists(dir / c.name), c.file);
        EXPECT_EQ(DirectoryExists(dir / c.name), c.folder);
    }
}

// A file another program holds open for writing does not open for reading, and one it holds
// without sharing cannot be replaced.
TEST(FileBytes, FilesHeldByAnotherHandle) {
    TempDir dir;
    const AnsiString path = dir / "held.ini";
    MakeFile(path, "old");
    UniqueHandle writer(::CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(writer.Valid());
    EXPECT_THROW(ReadFileBytes(path), EFOpenError);
    writer.Reset();
    writer.Reset(::CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
    ASSERT_TRUE(writer.Valid());
    try {
        WriteFileBytes(path, "new");
        ADD_FAILURE() << "no error";
    } catch (const EFCreateError &e) {
        EXPECT_EQ(e.Message(), "ファイル " + path + " を作成できません");
    }
    writer.Reset();
    EXPECT_EQ(ReadFileBytes(path), "old");
}

// Messages are UTF-8, so names and system texts in code page 932 are converted as they go in.
TEST(Messages, CodePageTextIsConvertedIntoTheMessage) {
    TempDir dir;
    const AnsiString missing = dir / (Hyo + "\\" + So + ".ini");
    EXPECT_EQ(AnsiToUtf8(Hyo + So), "表ソ");
    try {
        ReadFileBytes(missing);
        ADD_FAILURE() << "no error";
    } catch (const EFOpenError &e) {
        EXPECT_EQ(e.Message(), "ファイル " + dir.Path() + "\\表\\ソ.ini は開けません");
    }
    EXPECT_EQ(EOSError(2, SysErrorMessage(2)).Message(),
              "システムエラー。コード：2.\r\nファイルが見つかりません。");
}

// FormatMessageA's text in the system's language, without its line break and full stop.
TEST(SysErrorMessage, SystemTextWithoutTrailingDotOrBlanks) {
    for (unsigned code : {1u, 2u, 3u, 5u, 123u, 267u}) {
        SCOPED_TRACE(code);
        char raw[256] = {};
        const DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                         nullptr, code, 0, raw, sizeof raw, nullptr);
        ASSERT_GT(n, 0u);
        const AnsiString text = SysErrorMessage(code);
        ASSERT_FALSE(text.empty());
        EXPECT_GT(static_cast<unsigned char>(text.back()), 0x20);
        EXPECT_NE(text.back(), '.');
        EXPECT_EQ(AnsiString(raw, n).rfind(text, 0), 0u);
    }
    // The Japanese text ends in the full-width "。", which is no ".", and keeps it.
    EXPECT_EQ(AnsiToUtf8(SysErrorMessage(ERROR_FILE_NOT_FOUND)), "ファイルが見つかりません。");
    // A code the system has no text for gives an empty message.
    EXPECT_EQ(SysErrorMessage(0xDEAD), "");
}

// Folders whose names end in a "\" trail byte are made whole, and the settings follow %APPDATA%.
TEST(SettingsFolder, FoldersWithBackslashTrailBytesAndTheUsersFolder) {
    TempDir dir;
    const AnsiString deep = dir.Path() + "\\" + Hyo + "\\" + So + "\\";
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(DirectoryExists(dir.Path() + "\\" + Hyo + "\\" + So));
    EXPECT_TRUE(DirectoryWritable(deep));

    char saved[MAX_PATH] = {};
    const DWORD length = ::GetEnvironmentVariableA("APPDATA", saved, sizeof saved);
    ASSERT_GT(length, 0u) << "wine sets %APPDATA% as Windows does";
    const AnsiString appData = dir.Path() + "\\" + Hyo;
    struct Case {
        AnsiString value;
        AnsiString expected;
    };
    const Case cases[] = {
        {appData, appData + "\\Quellun\\"},
        {appData + "\\", appData + "\\Quellun\\"},
        {"", ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.value);
        ::SetEnvironmentVariableA("APPDATA", c.value.empty() ? nullptr : c.value.c_str());
        EXPECT_EQ(UserSettingsFolder("Quellun"), c.expected);
    }
    ::SetEnvironmentVariableA("APPDATA", saved);
    // The folder is made when it is chosen, beside nothing else.
    EXPECT_EQ(ChooseSettingsFolder(deep, {"quellun.ini", "cmdList.ini"}, appData + "\\Quellun\\"), deep);
    EXPECT_FALSE(DirectoryExists(appData + "\\Quellun"));
}

// What leaves a wide source as bytes of a code page: exact, or refused with the first character
// lost named. The look-alikes of the system's "best fit" (é as e, ¥ as the "\" of code page 932,
// ĉ as c in 1252) count as lost, and UTF-8 loses only a lone half of a surrogate pair.
TEST(CodePageText, AConversionIsExactOrNamesTheFirstCharacterLost) {
    struct Case {
        UINT codePage;
        std::wstring wide;
        char32_t unheld;
        AnsiString text; // the bytes when exact; else the look-alike they must not be
    };
    const Case cases[] = {
        {932, L"", 0, ""},
        {932, L"del cafe.txt", 0, "del cafe.txt"},
        {932, L"表ソ.txt", 0, Hyo + So + ".txt"},
        {932, L"del café.txt", U'é', "del cafe.txt"},
        {932, L"dir /b ☃.txt", U'☃', ""},
        {932, L"echo ok 😀 ☃", U'😀', ""},
        {932, L"C:\\¥", U'¥', "C:\\\\"},
        {932,
         L"a\xD800"
         L"b",
         0xD800, ""},
        {CP_ACP, L"élan", U'é', "elan"},
        {CP_UTF8, L"café ☃ 😀", 0, "caf\xC3\xA9 \xE2\x98\x83 \xF0\x9F\x98\x80"},
        {CP_UTF8, L"x\xDC00", 0xDC00, ""},
        {1252, L"café", 0, "caf\xE9"},
        {1252, L"ĉu", U'ĉ', "cu"},
        {1252, L"☃", U'☃', ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.codePage << " U+" << std::hex << static_cast<unsigned>(c.unheld));
        const TAnsiText converted = AnsiFromWideChecked(c.wide, c.codePage);
        EXPECT_EQ(converted.Unheld, c.unheld);
        EXPECT_EQ(converted.Exact(), c.unheld == 0);
        if (c.unheld == 0) {
            EXPECT_EQ(converted.Text, c.text);
            EXPECT_EQ(WideFromCodePage(converted.Text, c.codePage), c.wide);
        } else {
            // The stand-in is the code page's default character, never the look-alike.
            EXPECT_NE(converted.Text, c.text);
            EXPECT_NE(WideFromCodePage(converted.Text, c.codePage), c.wide);
        }
    }
}

// %APPDATA% naming a folder the code page cannot hold: its short 8.3 form is used where the
// volume gives one, and it names the same folder; one with no form at all is refused, never
// turned into a look-alike folder.
TEST(SettingsFolder, AUsersFolderTheCodePageCannotHoldIsUsedByItsShortNameOrRefused) {
    TempDir dir;
    const std::wstring base = WideFromCodePage(dir.Path());
    const std::wstring folder = base + L"\\José";
    ASSERT_TRUE(::CreateDirectoryW(folder.c_str(), nullptr));
    ASSERT_TRUE(::CreateDirectoryW((base + L"\\Jose").c_str(), nullptr));
    {
        UniqueHandle marker(::CreateFileW((folder + L"\\marker").c_str(), GENERIC_WRITE, 0, nullptr,
                                          CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
        ASSERT_TRUE(marker.Valid());
    }
    char saved[MAX_PATH] = {};
    ASSERT_GT(::GetEnvironmentVariableA("APPDATA", saved, sizeof saved), 0u);

    ::SetEnvironmentVariableW(L"APPDATA", folder.c_str());
    const AnsiString chosen = UserSettingsFolder("Quellun");
    EXPECT_TRUE(AnsiFromWideChecked(WideFromCodePage(chosen)).Exact());
    ASSERT_GT(chosen.size(), 9u);
    const AnsiString parent = chosen.substr(0, chosen.size() - 8); // without "Quellun\"
    EXPECT_TRUE(FileExists(parent + "marker")) << chosen;
    EXPECT_FALSE(FileExists(dir.Path() + "\\Jose\\marker"));

    ::SetEnvironmentVariableW(L"APPDATA", (base + L"\\nowhere ☃").c_str());
    try {
        UserSettingsFolder("Quellun");
        ADD_FAILURE() << "a folder with no exact name was taken";
    } catch (const ECodePageError &e) {
        EXPECT_EQ(e.Character, U'☃');
        EXPECT_NE(e.Message().find("nowhere ☃"), AnsiString::npos) << e.Message();
    }
    ::SetEnvironmentVariableA("APPDATA", saved);
}

} // namespace
