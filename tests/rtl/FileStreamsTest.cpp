// Whole-file reads and writes: exact bytes, and the open, create and write errors with the path.
#include "rtl/FileStreams.h"
#include "common/TestFiles.h"
#include "rtl/SysUtils.h"

#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

namespace {

TEST(FileBytes, WriteAndReadBackExactly) {
    TempDir dir;
    const AnsiString content("a\r\nb\0c\rd\n\x95\x5C", 12);
    WriteFileBytes(dir / "f.bin", content);
    EXPECT_EQ(ReadFileBytes(dir / "f.bin"), content);
    // An existing file is emptied before the new content goes in.
    WriteFileBytes(dir / "f.bin", "xy");
    EXPECT_EQ(ReadFileBytes(dir / "f.bin"), "xy");
    WriteFileBytes(dir / "f.bin", "");
    EXPECT_EQ(std::filesystem::file_size(dir / "f.bin"), 0u);
    const AnsiString big(3 * 65536 + 17, 'q');
    WriteFileBytes(dir / "big", big);
    EXPECT_EQ(ReadFileBytes(dir / "big"), big);
}

TEST(FileBytes, FailuresRaiseWithThePath) {
    TempDir dir;
    ::mkdir((dir / "folder").c_str(), 0755);
    struct Case {
        AnsiString path;
        bool reading;
        AnsiString message;
    };
    const Case cases[] = {
        {dir / "missing", true, "ファイル " + (dir / "missing") + " は開けません"},
        {dir / "folder", true, "ファイル " + (dir / "folder") + " は開けません"},
        {dir / "no/f", false, "ファイル " + (dir / "no/f") + " を作成できません"},
        {dir / "folder", false, "ファイル " + (dir / "folder") + " を作成できません"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.path);
        try {
            if (c.reading)
                ReadFileBytes(c.path);
            else
                WriteFileBytes(c.path, "x");
            ADD_FAILURE() << "no error";
        } catch (const Exception &e) {
            EXPECT_EQ(e.Message(), c.message);
        }
    }
    EXPECT_TRUE(DirectoryExists(dir / "folder"));
}

// /dev/full opens fine and refuses every byte as a full disk does.
TEST(FileBytes, WriteStoppingShortRaisesWriteError) {
    ASSERT_TRUE(FileExists("/dev/full"));
    EXPECT_THROW(WriteFileBytes("/dev/full", "some text"), EWriteError);
    // Nothing to write is no failure.
    EXPECT_NO_THROW(WriteFileBytes("/dev/full", ""));
}

} // namespace
