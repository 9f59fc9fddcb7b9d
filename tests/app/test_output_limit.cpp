// What a run keeps of a large output, through the real window: the limit of [option] OutputLimit
// in bytes and in lines, the line that says where a stream was cut and how much of it was left
// out, and the setting written back only when it was named or changed.
#include "AppHarness.h"
#include "BuildSide.h"

namespace {

std::string Prompt(const fs::path &dir) {
    return dir.string() + ">";
}

// A count of bytes as the notice writes it, its thousands grouped.
std::string Grouped(std::size_t n) {
    std::string digits = std::to_string(n);
    for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(static_cast<std::size_t>(at), ",");
    return digits;
}

std::string Notice(const char *stream, std::size_t bytes, const char *limit) {
    return SystemText(
        std::string("（出力が上限 (") + limit + ") を超えたため、" + stream + "のここから先 " +
        Grouped(bytes) +
        " バイトを省きました。上限は設定ファイルの [option] OutputLimit で変えられます）");
}

std::string CountLines(int from, int to) {
    std::string text;
    for (int i = from; i <= to; ++i)
        text += std::to_string(i) + "\n";
    return text;
}

TEST_F(AppTest, ARunKeepsItsLimitInBytesAndInLinesAndSaysWhatItLeftOut) {
    struct TCase {
        const char *Name;
        const char *Setting;
        AnsiString Line;
        // Between the typed line and the prompt, written with "\n": each stream's block (an
        // empty one is an empty line, as always), followed by the line telling what was left
        // out of it.
        std::string Shown;
    };
    const std::string mega(1048576, 'a');
    const char *const limit = "1 MB、16,384 行";
    const TCase cases[] = {
        {"within the default limit", "", build::Count(3, "e\n"), "1\n2\n3\n\ne\n\n"},
        {"bytes: the output cut, the error stream left out whole", "OutputLimit=1\n",
         build::Repeat(1500000, 'a', "err\n"),
         mega + "\n" + Notice("標準出力", 1500000 - mega.size(), limit) + "\n\n" +
             Notice("標準エラー出力", NativeLines("err\n").size(), limit) + "\n"},
        // 1 MB allows 16,384 lines: the rest of the count is left out (its bytes counted), and
        // the error stream, which still had room in bytes, has no line left.
        {"lines: a line costs at least 64 bytes", "OutputLimit=1\n", build::Count(20000, "e\n"),
         CountLines(1, 16384) + "\n" +
             Notice("標準出力", NativeLines(CountLines(16385, 20000)).size(), limit) + "\n\n" +
             Notice("標準エラー出力", NativeLines("e\n").size(), limit) + "\n"},
        {"a value beyond the range is held to its end", "OutputLimit=0\n",
         build::Repeat(1048577, 'a'), mega + "\n" + Notice("標準出力", 1, limit) + "\n\n"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(settingsFile, std::string("[option]\n") + c.Setting);
        StartWindow();
        TypeAndEnter(c.Line);
        const std::string p = Prompt(startDir);
        const std::string expected = NativeLines(p + "\n" + c.Line + "\n" + c.Shown + p + "\n");
        const std::string shown = frmMain->MemoConsole->Text();
        EXPECT_TRUE(shown == expected) << shown.substr(shown.size() > 600 ? shown.size() - 600 : 0);
        DestroyWindow();
    }
}

TEST_F(AppTest, TheLimitIsWrittenBackOnlyWhenTheFileNamedIt) {
    struct TCase {
        const char *Name;
        std::string Before;
        std::string After;
    };
    const std::string form = "[Form]\nTop=25\nLeft=15\nHeight=480\nWidth=640\n";
    const std::string menu = "[menu]\nCmdSave=1\nDefaultLoad=1\nAddLoad=0\n";
    const TCase cases[] = {
        {"not named: the file stays as it was", form + menu + "[option]\nWardWrap=0\nAuto=0\n",
         form + menu + "[option]\nWardWrap=0\nAuto=0\n"},
        {"named with the default: kept",
         form + menu + "[option]\nWardWrap=0\nAuto=0\nOutputLimit=64\n",
         form + menu + "[option]\nWardWrap=0\nAuto=0\nOutputLimit=64\n"},
        {"named with another value: kept", form + menu + "[option]\nOutputLimit=128\nAuto=0\n",
         form + menu + "[option]\nOutputLimit=128\nAuto=0\nWardWrap=0\n"},
        {"beyond the range: written as held", form + menu + "[option]\nOutputLimit=5000\n",
         form + menu + "[option]\nOutputLimit=" + std::to_string(MostOutputLimitMB()) +
             "\nWardWrap=0\nAuto=0\n"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(settingsFile, c.Before);
        StartWindow();
        frmMain->SetBounds(15, 25, 640, 480);
        ASSERT_TRUE(CloseWindow());
        EXPECT_EQ(ReadFile(settingsFile), c.After);
        DestroyWindow();
    }
}

// The limit a setting is held to: its range ends where the program's address space ends, lower
// for a 32-bit program, which the i686 build is (it cannot run here, so both are asked here).
TEST(OutputLimit, HeldToWhatTheAddressSpaceKeeps) {
    struct TCase {
        int Configured;
        std::size_t PointerBytes;
        int Held;
    };
    const TCase cases[] = {
        {64, 8, 64},   {64, 4, 64},    {0, 8, 1},     {-5, 4, 1},      {256, 4, 256},
        {257, 4, 256}, {1024, 4, 256}, {300, 8, 300}, {1024, 8, 1024}, {5000, 8, 1024},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(std::to_string(c.Configured) + " MB, " + std::to_string(c.PointerBytes * 8) +
                     "-bit");
        EXPECT_EQ(HeldOutputLimitMB(c.Configured, c.PointerBytes), c.Held);
    }
}

} // namespace
