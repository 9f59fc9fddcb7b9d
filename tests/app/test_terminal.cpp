// A child's output shown as a terminal shows it: its colours drawn in the view (where the view
// draws styles), no escape byte in the view or in the saved file, a progress line written over
// and over ending as one line, [option] Escapes=raw keeping the bytes as they came, and the
// setting that asks the children for their colours.
#include "AppHarness.h"
#include "ChildProcesses.h"
#include "UserSideSeen.h"

namespace {

std::string Prompt(const fs::path &dir) {
    return dir.string() + ">";
}

bool ViewHolds(const std::string &text) {
    return frmMain->MemoConsole->Text().find(text) != std::string::npos;
}

// What the "colour" child writes, as it writes it.
const std::string kColourBytes = "\x1b]0;title\x07\x1b[01;31m\x1b[Kerror:\x1b[m\x1b[K plain "
                                 "\x1b[38;5;21mblue\x1b[0m";

std::string SaveView(const fs::path &file) {
    user::TSaveDialogAnswer answer(file.string());
    user::ChooseMenuEntry(frmMain->mnuSave);
    EXPECT_TRUE(answer.Seen());
    return ReadFile(file);
}

} // namespace

TEST_F(AppTest, ColouredOutputIsDrawnInItsColoursAndSavedWithoutEscapes) {
    StartWindow();
    const std::string line = ChildLine("colour");
    TypeAndEnter(line);
    const std::string p = Prompt(startDir);
    const std::string expected =
        NativeLines(p + "\n" + line + "\nerror: plain blue\n\n\n" + p + "\n");
    EXPECT_EQ(frmMain->MemoConsole->Text(), expected);
    EXPECT_EQ(SaveView(startDir / "saved.txt"), expected);

    // Find and select all see the text as shown.
    frmMain->MemoConsole->SelectAll();
    EXPECT_EQ(frmMain->MemoConsole->SelText(), expected);

    const std::string text = frmMain->MemoConsole->Text();
    const auto at = [&text](const char *word) { return static_cast<int>(text.find(word)); };
    const auto plain = user::MemoPlainColours(frmMain->MemoConsole);
    ASSERT_TRUE(plain);
    const auto error = user::MemoLookAt(frmMain->MemoConsole, at("error:"));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->Fore, 0xCD0000);
    EXPECT_EQ(error->Back, plain->second);
    EXPECT_TRUE(error->Bold);
    const auto word = user::MemoLookAt(frmMain->MemoConsole, at("plain"));
    EXPECT_EQ(word->Fore, plain->first);
    EXPECT_FALSE(word->Bold);
    const auto blue = user::MemoLookAt(frmMain->MemoConsole, at("blue"));
    EXPECT_EQ(blue->Fore, 0x0000FF);
    // The command line and the prompt stay plain.
    EXPECT_EQ(user::MemoLookAt(frmMain->MemoConsole, at(line.c_str()))->Fore, plain->first);
    EXPECT_EQ(user::MemoLookAt(frmMain->MemoConsole, static_cast<int>(text.rfind(p)))->Fore,
              plain->first);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AppTest, EscapesRawKeepsTheBytesAsTheyCame) {
    WriteFile(settingsFile, "[option]\nEscapes=raw\n");
    StartWindow();
    const std::string line = ChildLine("colour");
    TypeAndEnter(line);
    const std::string p = Prompt(startDir);
    const std::string expected =
        NativeLines(p + "\n" + line + "\n" + kColourBytes + "\n\n\n" + p + "\n");
    EXPECT_EQ(frmMain->MemoConsole->Text(), expected);
    EXPECT_EQ(SaveView(startDir / "saved.txt"), expected);
    ASSERT_TRUE(CloseWindow());
    EXPECT_NE(ReadFile(settingsFile).find("Escapes=raw"), std::string::npos);
}

TEST_F(AppTest, ALiveProgressLineEndsAsOneLineAndNothingAboveItMoves) {
    WriteFile(settingsFile, "[option]\nLive=1\n");
    StartWindow();
    ASSERT_TRUE(frmMain->mnuSettingLive->Checked());
    const std::string line = ChildLine("progress " + (startDir / "go").string());
    const std::string p = Prompt(startDir);
    const std::string above = NativeLines(p + "\n" + line + "\n");
    std::string whileRunning;
    int linesWhileRunning = 0;
    user::TWindowTimer watcher(20, [&] {
        if (!whileRunning.empty() || !ViewHolds(above + "10%"))
            return;
        whileRunning = frmMain->MemoConsole->Text();
        linesWhileRunning = user::MemoLineCount(frmMain->MemoConsole);
        WriteFile(startDir / "go", "");
    });
    TypeAndEnter(line);
    // While the child waited, the progress stood alone on the last line, after the typed line.
    EXPECT_EQ(whileRunning, above + "10%");
    EXPECT_EQ(linesWhileRunning, 3);
    // Then it was written over: one line, 100%, and the prompt after it.
    const std::string expected = NativeLines(p + "\n" + line + "\n100%\n" + p + "\n");
    EXPECT_EQ(frmMain->MemoConsole->Text(), expected);
    EXPECT_EQ(SaveView(startDir / "saved.txt"), expected);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AppTest, ABlockEndingInALoneCrGetsNoEmptyLineTooMany) {
    for (const char *settings : {"", "[option]\nEscapes=raw\n"}) {
        SCOPED_TRACE(settings);
        WriteFile(settingsFile, settings);
        StartWindow();
        const std::string line = ChildLine("lonecr");
        TypeAndEnter(line);
        const std::string p = Prompt(startDir);
        // The output's line, the empty error block, the prompt: as with "abc" and a line break.
        EXPECT_EQ(user::MemoLineCount(frmMain->MemoConsole), 6) << frmMain->MemoConsole->Text();
        const std::string text = frmMain->MemoConsole->Text();
        EXPECT_EQ(text.substr(text.size() - NativeLines(p + "\n").size()), NativeLines(p + "\n"));
        EXPECT_NE(text.find("abc"), std::string::npos);
        EXPECT_EQ(text.find(NativeLines("\n\n\n")), std::string::npos) << text;
        DestroyWindow();
    }
}

TEST_F(AppTest, TheColourEntryAsksTheChildrenForColoursAndIsKept) {
    StartWindow();
    ASSERT_FALSE(frmMain->mnuSettingColor->Checked());
    const std::string line = ChildLine("colourenv");
    TypeAndEnter(line);
    EXPECT_TRUE(ViewHolds("FORCE_COLOR=- CLICOLOR_FORCE=-"));
    user::ChooseMenuEntry(frmMain->mnuSettingColor);
    ASSERT_TRUE(frmMain->mnuSettingColor->Checked());
    TypeAndEnter(line);
    EXPECT_TRUE(ViewHolds("FORCE_COLOR=1 CLICOLOR_FORCE=1"));
    ASSERT_TRUE(CloseWindow());
    EXPECT_NE(ReadFile(settingsFile).find("ForceColor=1"), std::string::npos);

    // A file that never named it stays without it.
    WriteFile(settingsFile, "");
    StartWindow();
    ASSERT_FALSE(frmMain->mnuSettingColor->Checked());
    ASSERT_TRUE(CloseWindow());
    EXPECT_EQ(ReadFile(settingsFile).find("ForceColor"), std::string::npos);
    EXPECT_EQ(ReadFile(settingsFile).find("Escapes"), std::string::npos);
}

TEST_F(AppTest, TheErrorStreamIsDrawnInAColourOfItsOwnCollectedAndLive) {
    struct TCase {
        const char *Name;
        bool Live;
        const char *Shown;
    };
    const TCase cases[] = {
        {"collected", false, "out1\n\nerr1\nerr2 green back\n\n"},
        {"live", true, "out1\nerr1\nerr2 green back\n"},
    };
    // One window (a closed one ends every run it would start), emptied before each case.
    StartWindow();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        if (frmMain->mnuSettingLive->Checked() != c.Live)
            user::ChooseMenuEntry(frmMain->mnuSettingLive);
        TypeAndEnter("cls");
        const fs::path go = startDir / "go";
        const fs::path go1 = go.string() + "1", go2 = go.string() + "2";
        fs::remove(go1);
        fs::remove(go2);
        // Collected, the child goes on at once; live, once each piece is shown, so that the
        // streams come in their order and the CR and the LF after it in two reads.
        if (!c.Live) {
            WriteFile(go1, "");
            WriteFile(go2, "");
        }
        user::TWindowTimer release(20, [&] {
            if (!fs::exists(go1) && ViewHolds("out1"))
                WriteFile(go1, "");
            if (!fs::exists(go2) && ViewHolds("err1"))
                WriteFile(go2, "");
        });
        const std::string line = ChildLine("errors " + go.string());
        TypeAndEnter(line);
        const std::string p = Prompt(startDir);
        const std::string expected = NativeLines(line + "\n" + c.Shown + p + "\n");
        ASSERT_EQ(frmMain->MemoConsole->Text(), expected);
        EXPECT_EQ(SaveView(startDir / "saved.txt"), expected);

        const auto plain = user::MemoPlainColours(frmMain->MemoConsole);
        ASSERT_TRUE(plain);
        const auto foreAt = [](std::size_t pos) {
            return user::MemoLookAt(frmMain->MemoConsole, static_cast<int>(pos))->Fore;
        };
        // Every byte of the error stream's text is dark red but the word the program coloured;
        // every byte of the output's, the typed line's and the prompt's is plain.
        const std::string text = frmMain->MemoConsole->Text();
        const auto expectFore = [&](const std::string &word, std::int32_t fore) {
            const std::size_t at = text.find(word, text.find(line) + line.size());
            ASSERT_NE(at, std::string::npos) << word;
            for (std::size_t i = at; i < at + word.size(); ++i)
                EXPECT_EQ(foreAt(i), fore) << word << " byte " << i - at;
        };
        for (const char *word : {"err1", "err2 ", " back"})
            expectFore(word, 0xA00000);
        expectFore("out1", plain->first);
        const std::size_t green = text.find("green");
        EXPECT_NE(foreAt(green), 0xA00000);
        EXPECT_NE(foreAt(green), plain->first);
        for (std::size_t i = 0; i < text.find(line) + line.size(); ++i)
            ASSERT_EQ(foreAt(i), plain->first) << i;
        expectFore(p, plain->first);
        EXPECT_TRUE(Boxes().empty());
    }
}
