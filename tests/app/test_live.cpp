// The view following a run live ([option] Live, the 設定 menu's entry): what the child writes
// appears as it arrives, the two streams in the order they came, after the typed line and before
// the prompt; a character split between two reads waits for its end; the run's limit holds; a
// run started meanwhile writes at the end of the view; and the setting is written only once it
// was named or turned on.
#include "AppHarness.h"
#include "ChildProcesses.h"
#include "UserSideSeen.h"

#include <algorithm>

namespace {

std::string Prompt(const fs::path &dir) {
    return dir.string() + ">";
}

bool ViewHolds(const std::string &text) {
    return frmMain->MemoConsole->Text().find(text) != std::string::npos;
}

// In the system's code page, as the view shows it.
std::string Notice(const char *stream, const std::string &bytes) {
    return SystemText(
        std::string("（出力が上限 (1 MB、16,384 行) を超えたため、") + stream + "のここから先 " +
        bytes + " バイトを省きました。上限は設定ファイルの [option] OutputLimit で変えられます）");
}

} // namespace

TEST_F(AppTest, LiveOutputAppearsAsItArrivesInTheOrderItCameAndIsWhatIsSaved) {
    StartWindow();
    ASSERT_FALSE(frmMain->mnuSettingLive->Checked());
    user::ChooseMenuEntry(frmMain->mnuSettingLive);
    ASSERT_TRUE(frmMain->mnuSettingLive->Checked());
    const std::string line = ChildLine("steps go");
    // The child waits after each piece until the test has seen it in the view.
    bool sawOut1 = false, sawErr1 = false;
    user::TWindowTimer watcher(20, [&] {
        if (!sawOut1 && ViewHolds(NativeLines(line + "\nout1\n"))) {
            sawOut1 = true;
            WriteFile(startDir / "go1", "");
        }
        if (sawOut1 && !sawErr1 && ViewHolds(NativeLines("out1\nerr1\n"))) {
            sawErr1 = true;
            WriteFile(startDir / "go2", "");
        }
    });
    TypeAndEnter(line);
    EXPECT_TRUE(sawOut1);
    EXPECT_TRUE(sawErr1);
    // No blocks: the live text stands in their place, and the prompt has a line of its own.
    const std::string p = Prompt(startDir);
    const std::string expected = NativeLines(p + "\n" + line + "\nout1\nerr1\nout2\n" + p + "\n");
    EXPECT_EQ(frmMain->MemoConsole->Text(), expected);
    EXPECT_EQ(History(), std::vector<std::string>{line});

    // What is saved is what the view shows.
    {
        user::TSaveDialogAnswer answer((startDir / "saved.txt").string());
        user::ChooseMenuEntry(frmMain->mnuSave);
        ASSERT_TRUE(answer.Seen());
    }
    EXPECT_EQ(ReadFile(startDir / "saved.txt"), expected);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AppTest, ACharacterSplitBetweenTwoReadsIsShownOnlyWhole) {
    WriteFile(settingsFile, "[option]\nLive=1\n");
    StartWindow();
    ASSERT_TRUE(frmMain->mnuSettingLive->Checked());
    const std::string line = ChildLine("split go");
    // While the child waits with half a character written, the view shows what came before it
    // and nothing of the half.
    std::string viewWhileHalf;
    user::TWindowTimer watcher(20, [&] {
        if (!viewWhileHalf.empty() || !ViewHolds(NativeLines(line + "\nabc")))
            return;
        viewWhileHalf = frmMain->MemoConsole->Text();
        WriteFile(startDir / "go", "");
    });
    TypeAndEnter(line);
    ASSERT_FALSE(viewWhileHalf.empty());
    EXPECT_EQ(viewWhileHalf.substr(viewWhileHalf.size() - 3), "abc");
    const std::string p = Prompt(startDir);
    EXPECT_EQ(frmMain->MemoConsole->Text(),
              NativeLines(p + "\n" + line + "\nabc" + SystemText("日") + "\n" + p + "\n"));
    // Drawn as the one character it is.
    const std::string shown = user::MemoTextShown(frmMain->MemoConsole);
    EXPECT_NE(shown.find("abc日"), std::string::npos) << shown;
    EXPECT_EQ(shown.find("\xEF\xBF\xBD"), std::string::npos) << shown;
}

TEST_F(AppTest, ALineBreakSplitBetweenTwoReadsIsOneLineBreak) {
    WriteFile(settingsFile, "[option]\nLive=1\n");
    StartWindow();
    const std::string line = ChildLine("halfbreak go");
    // The child writes a CR LF in two pieces: it waits with the CR written until the view shows
    // what came before it.
    bool sawHalf = false;
    user::TWindowTimer watcher(20, [&] {
        if (sawHalf || !ViewHolds(NativeLines(line + "\n") + "one"))
            return;
        sawHalf = true;
        WriteFile(startDir / "go", "");
    });
    TypeAndEnter(line);
    EXPECT_TRUE(sawHalf);
    const std::string p = Prompt(startDir);
    EXPECT_EQ(frmMain->MemoConsole->Text(),
              NativeLines(p + "\n" + line + "\none\ntwo\n" + p + "\n"));
}

TEST_F(AppTest, LiveTextWithoutALastLineBreakLeavesThePromptAndTheNextLineTheirOwnLines) {
    WriteFile(settingsFile, "[option]\nLive=1\n");
    StartWindow();
    const std::string line = ChildLine("bulk 5");
    TypeAndEnter(line);
    TypeAndEnter(line);
    const std::string p = Prompt(startDir);
    EXPECT_EQ(frmMain->MemoConsole->Text(), NativeLines(p + "\n" + line + "\naaaaa\n" + p + "\n" +
                                                        line + "\naaaaa\n" + p + "\n"));
}

TEST_F(AppTest, LiveOutputKeepsTheRunsLimitInBytesAndInLines) {
    struct TCase {
        const char *Name;
        const char *Args;
        std::string Shown; // between the typed line and the prompt
    };
    std::string lines;
    for (int i = 1; i <= 16384; ++i)
        lines += std::to_string(i) + "\n";
    // The numbers 16385 to 20000 are left out: 3,616 lines of six bytes (seven on Windows).
    const std::string linesLeftOut = LineBreak().size() == 1 ? "21,696" : "25,312";
    const TCase cases[] = {
        {"bytes", "bulk 1048676",
         std::string(1048576, 'a') + "\n" + Notice("標準出力", "100") + "\n"},
        {"lines", "lines 20000", lines + Notice("標準出力", linesLeftOut) + "\n"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(settingsFile, "[option]\nLive=1\nOutputLimit=1\n");
        StartWindow();
        const std::string line = ChildLine(c.Args);
        TypeAndEnter(line);
        const std::string p = Prompt(startDir);
        const std::string view = frmMain->MemoConsole->Text();
        const std::string expected = NativeLines(p + "\n" + line + "\n" + c.Shown + p + "\n");
        EXPECT_EQ(view.size(), expected.size());
        const std::size_t differs =
            std::mismatch(view.begin(), view.end(), expected.begin(), expected.end()).first -
            view.begin();
        EXPECT_EQ(differs, view.size())
            << "differs from byte " << differs << ": " << view.substr(differs, 200);
        DestroyWindow();
    }
}

TEST_F(AppTest, ARunStartedDuringALiveRunWritesAtTheEndOfTheView) {
    WriteFile(settingsFile, "[option]\nLive=1\n");
    StartWindow();
    const std::string outer = ChildLine("twice go");
    const std::string inner = ChildLine("wait nothing-to-wait-for");
    WriteFile(startDir / "nothing-to-wait-for", "");
    bool started = false, released = false;
    TypeIntoBox(outer);
    user::TWindowTimer starter(20, [&] {
        if (started || !ViewHolds(NativeLines(outer + "\nfirst\n")))
            return;
        started = true;
        frmMain->cmbCmd->SetText(inner);
        user::ClickButton(frmMain->btnRun);
    });
    user::TWindowTimer releaser(20, [&] {
        if (!started || released || History().empty())
            return;
        released = true;
        WriteFile(startDir / "go", "");
    });
    user::PressKey(VK_RETURN);
    ASSERT_TRUE(released);
    // The outer run's first line, the inner run whole, then the rest of the outer run.
    const std::string p = Prompt(startDir);
    EXPECT_EQ(frmMain->MemoConsole->Text(),
              NativeLines(p + "\n" + outer + "\nfirst\n" + inner + "\nwaited\n" + p + "\n" +
                          "second\n" + p + "\n"));
    EXPECT_EQ(History(), (std::vector<std::string>{inner, outer}));
}

TEST_F(AppTest, TheLiveSettingIsWrittenOnlyOnceItWasNamedOrTurnedOn) {
    struct TCase {
        const char *Name;
        std::string Before;
        int Clicks; // on the menu entry
        std::string After;
    };
    const std::string form = "[Form]\nTop=25\nLeft=15\nHeight=480\nWidth=640\n";
    const std::string menu = "[menu]\nCmdSave=1\nDefaultLoad=1\nAddLoad=0\n";
    const std::string option = "[option]\nWardWrap=0\nAuto=0\n";
    const TCase cases[] = {
        {"never named nor turned on: the file stays as it was", form + menu + option, 0,
         form + menu + option},
        {"named off: kept", form + menu + option + "Live=0\n", 0,
         form + menu + option + "Live=0\n"},
        {"named on: kept", form + menu + option + "Live=1\n", 0, form + menu + option + "Live=1\n"},
        {"turned on", form + menu + option, 1, form + menu + option + "Live=1\n"},
        {"turned on and off again", form + menu + option, 2, form + menu + option + "Live=0\n"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        WriteFile(settingsFile, c.Before);
        StartWindow();
        frmMain->SetBounds(15, 25, 640, 480);
        for (int i = 0; i < c.Clicks; ++i)
            user::ChooseMenuEntry(frmMain->mnuSettingLive);
        ASSERT_TRUE(CloseWindow());
        // A write keeps the file's own line breaks.
        EXPECT_EQ(ReadFile(settingsFile), c.After);
        DestroyWindow();
    }
}
