// Exceptions and their messages: the fixed texts, and the I/O error's text chosen by its code.
// Folders made on demand, and the choice of the settings folder, against real folders.
#include "rtl/SysUtils.h"
#include "common/TestFiles.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace {

TEST(Exceptions, InOutErrorMessageForEveryCode) {
    struct Case {
        int code;
        AnsiString message;
    };
    const Case cases[] = {
        {2, "ファイルが見つかりません"},
        {3, "不正なファイル名です"},
        {4, "オープンしたファイルが多すぎます"},
        {5, "ファイルへのアクセスが拒否されました"},
        {100, "ファイルの末尾以降を読み込みました"},
        {101, "ディスクがいっぱいです"},
        {106, "入力値が数値ではありません"},
        {0, "I/O エラー (0)"},
        {1, "I/O エラー (1)"},
        {40, "I/O エラー (40)"},
        {102, "I/O エラー (102)"},
        {-3, "I/O エラー (-3)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(InOutErrorMessage(c.code), c.message);
        const EInOutError error(c.code);
        EXPECT_EQ(error.ErrorCode, c.code);
        EXPECT_EQ(error.Message(), c.message);
        EXPECT_STREQ(error.what(), c.message.c_str());
    }
}

TEST(Exceptions, FileErrorsNameThePath) {
    EXPECT_EQ(EFCreateError("/tmp/a b/cmdList.ini").Message(),
              "ファイル /tmp/a b/cmdList.ini を作成できません");
    EXPECT_EQ(EFOpenError("/x/default.ini").Message(), "ファイル /x/default.ini は開けません");
    EXPECT_EQ(EWriteError().Message(), "ストリームへの書き込みエラー");
    EXPECT_EQ(EStringListError().Message(), "行を挿入できません");
    EXPECT_EQ(EOSError(0, "x").Message(), "OS 機能呼び出しの失敗");
    EXPECT_EQ(EOSError(2, "No such file").Message(), "システムエラー。コード：2.\r\nNo such file");
}

// A character the code page cannot hold is named by itself and by its number, whatever refused it;
// one without a shape of its own (a control character, a lone half of a surrogate pair) by its
// number alone.
TEST(Exceptions, CodePageErrorsNameTheCharacterAndWhatWasRefused) {
    struct Case {
        ECodePageError error;
        char32_t character;
        const char *message;
    };
    const Case cases[] = {
        {ECodePageError::Command(U'☃'), U'☃',
         "システムのコードページで表せない文字「☃」(U+2603) を含むコマンドは実行できません"},
        {ECodePageError::Command(U'😀'), U'😀',
         "システムのコードページで表せない文字「😀」(U+1F600) を含むコマンドは実行できません"},
        {ECodePageError::CommandForDrop(U'é'), U'é',
         "システムのコードページで表せない文字「é」(U+00E9) を含むコマンドにはファイル名を追加で"
         "きません"},
        {ECodePageError::DroppedName(U'é', "C:\\w\\café.txt"), U'é',
         "システムのコードページで表せない文字「é」(U+00E9) を含むファイル名はコマンドラインに"
         "追加できません: C:\\w\\café.txt"},
        {ECodePageError::ChosenFileName(0xDC00, "a.txt"), 0xDC00,
         "システムのコードページで表せない文字(U+DC00) を含むファイル名には保存できません: a.txt"},
        {ECodePageError::Folder(U'\x1f', "C:\\Users\\x"), 0x1F,
         "システムのコードページで表せない文字(U+001F) を含むフォルダーは使えません: C:\\Users\\x"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(c.error.Message(), c.message);
        EXPECT_EQ(c.error.Character, c.character);
    }
}

// The command line as Windows programs split it: blanks and control characters separate, a quoted
// stretch holds blanks, the quotation marks themselves are dropped, and "" is an empty argument.
TEST(CommandLine, SplitAsTheSystemsProgramsDo) {
    struct Case {
        const char *line;
        std::vector<AnsiString> args;
    };
    const Case cases[] = {
        {"quellun.exe", {"quellun.exe"}},
        {"  quellun.exe   C:\\work\\a.txt  ", {"quellun.exe", "C:\\work\\a.txt"}},
        {"\"C:\\Program Files\\q.exe\" \"C:\\My Documents\\\"",
         {"C:\\Program Files\\q.exe", "C:\\My Documents\\"}},
        {"q.exe \"\" d:\\", {"q.exe", "", "d:\\"}},
        {"q.exe\tx\x01y\nz", {"q.exe", "x", "y", "z"}},
        {"q.exe a\"b c\"d e", {"q.exe", "ab cd", "e"}},
        {"q.exe \"unclosed arg", {"q.exe", "unclosed arg"}},
        // A backslash before a quotation mark escapes nothing (unlike the C runtime's rule).
        {"q.exe \"C:\\dir\\\" next", {"q.exe", "C:\\dir\\", "next"}},
        // Code page 932 bytes pass whole: "表" is 0x95 0x5C, "ソ" 0x83 0x5C.
        {"q.exe \"\x95\x5c \x83\x5c\"", {"q.exe", "\x95\x5c \x83\x5c"}},
        {"", {}},
        {"   ", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(SplitCommandLine(c.line), c.args);
    }
}

TEST(ThreadTime, GrowsWhileTheThreadWorksAndNeverGoesBack) {
    const double start = ThreadCpuSeconds();
    EXPECT_GE(start, 0.0);
    // Work until the clock has moved (its step may be coarse on some systems); a clock that
    // never moves ends the loop after a bounded amount of work and fails below.
    double now = start;
    volatile unsigned sink = 0;
    for (long long i = 0; i < 4000000000LL && now == start; ++i) {
        sink = sink + static_cast<unsigned>(i);
        if (i % 1000000 == 0) {
            const double later = ThreadCpuSeconds();
            EXPECT_GE(later, now);
            now = later;
        }
    }
    EXPECT_GT(now, start);
}

// A folder name as the program uses them: ending with the system's delimiter.
AnsiString Folder(const TempDir &dir, const std::string &name = {}) {
    return (name.empty() ? dir.Path() : dir / name) + PathDelim();
}

bool IsEmptyFolder(const AnsiString &path) {
    return std::filesystem::is_directory(path) && std::filesystem::is_empty(path);
}

TEST(Folders, ForceDirectoriesMakesEveryMissingFolder) {
    TempDir dir;
    const AnsiString deep = Folder(dir, "a") + "b" + PathDelim() + "c";
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(DirectoryExists(deep));
    // Again, and with the delimiter after it: there already.
    EXPECT_TRUE(ForceDirectories(deep));
    EXPECT_TRUE(ForceDirectories(deep + PathDelim()));
    EXPECT_TRUE(ForceDirectories(Folder(dir, "d") + "e" + PathDelim()));
    EXPECT_TRUE(DirectoryExists(Folder(dir, "d") + "e"));
    // A file in the way of a folder.
    WriteFile(dir / "file", "x");
    EXPECT_FALSE(ForceDirectories(Folder(dir, "file") + "sub"));
    EXPECT_FALSE(CreateDir(dir / "file"));
    EXPECT_EQ(ReadFile(dir / "file"), "x");
    // CreateDir makes one folder only.
    EXPECT_FALSE(CreateDir(Folder(dir, "x") + "y"));
    EXPECT_FALSE(DirectoryExists(dir / "x"));
    EXPECT_TRUE(CreateDir(dir / "x"));
    EXPECT_FALSE(CreateDir(dir / "x"));
    EXPECT_FALSE(ForceDirectories(""));
}

TEST(Folders, WritableIsAskedWithAProbeThatLeavesNothing) {
    TempDir dir;
    EXPECT_TRUE(DirectoryWritable(Folder(dir)));
    EXPECT_TRUE(IsEmptyFolder(Folder(dir)));
    EXPECT_FALSE(DirectoryWritable(Folder(dir, "missing")));
    WriteFile(dir / "file", "");
    EXPECT_FALSE(DirectoryWritable(Folder(dir, "file")));
}

TEST(SettingsFolder, BesideAWritableExecutableNothingElseIsMade) {
    TempDir exe, home;
    const AnsiString user = Folder(home, "config") + "quellun" + PathDelim();
    EXPECT_EQ(ChooseSettingsFolder(Folder(exe), {"quellun.ini", "cmdList.ini"}, user), Folder(exe));
    EXPECT_FALSE(DirectoryExists(user));
    EXPECT_TRUE(IsEmptyFolder(Folder(exe)));
    // With the settings file there too.
    WriteFile(exe / "quellun.ini", "[Form]\n");
    EXPECT_EQ(ChooseSettingsFolder(Folder(exe), {"quellun.ini", "cmdList.ini"}, user), Folder(exe));
    EXPECT_FALSE(DirectoryExists(user));
}

TEST(SettingsFolder, WithoutAUserFolderTheyStayBesideTheExecutable) {
    TempDir dir;
    // A folder that does not exist cannot be written either.
    EXPECT_EQ(ChooseSettingsFolder(Folder(dir, "missing"), {"quellun.ini", "cmdList.ini"}, ""),
              Folder(dir, "missing"));
}

} // namespace
