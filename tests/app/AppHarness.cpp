#include "AppHarness.h"

#include <sstream>

std::vector<std::string> ProgramErrorLines() {
    std::vector<std::string> lines;
    std::istringstream in(testing::internal::GetCapturedStderr());
    for (std::string line; std::getline(in, line);) {
        // The C runtime of Windows writes a line break as CR LF.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.rfind("quellun: ", 0) == 0)
            lines.push_back(line);
    }
    return lines;
}

void AppTest::RemoveFilesBesideExe() {
    std::error_code ignored;
    for (const fs::path &p : {settingsFile, exeDir / "default.ini", exeDir / "cmdList.ini"})
        fs::remove_all(p, ignored);
}

void AppTest::SetUp() {
    exeDir = fs::path(ExeFolder());
    settingsFile = fs::path(SettingsFileName());
    RemoveFilesBesideExe();
    originalDir = fs::current_path();
    FStartFolder = std::make_unique<TempDir>();
    startDir = fs::canonical(FStartFolder->Path());
    fs::current_path(startDir);
    FBoxes = std::make_unique<user::TMessageBoxWatcher>();
    // A fresh application object for every test: not terminated, with the default title.
    FApplication = std::make_unique<TApplication>();
    int argc = 1;
    char arg0[] = "test_app";
    char *argv[] = {arg0, nullptr};
    FApplication->Initialize(argc, argv);
}

void AppTest::DestroyWindow() {
    delete frmMain;
    frmMain = nullptr;
}

void AppTest::TearDown() {
    DestroyWindow();
    FApplication.reset();
    FBoxes.reset();
    fs::current_path(originalDir);
    FStartFolder.reset();
    RemoveFilesBesideExe();
}

void AppTest::StartWindow(std::vector<AnsiString> args) {
    SetProgramArguments(std::move(args));
    Application->CreateForm(frmMain);
    frmMain->Show();
    user::ProcessEvents();
}

bool AppTest::CloseWindow() {
    user::ClickCloseBox(frmMain);
    return !frmMain->Visible();
}

void AppTest::TypeIntoBox(const AnsiString &line) {
    frmMain->cmbCmd->SetFocus();
    frmMain->cmbCmd->SetText("");
    user::ProcessEvents();
    // The keys go where the keyboard is: said here, a window that did not get it (another one
    // holding it) is named as the reason instead of showing later as a line that never ran.
    EXPECT_TRUE(user::HasKeyboardFocus(frmMain->cmbCmd))
        << "the command box does not have the keyboard to type " << line;
    user::TypeText(line);
}

void AppTest::TypeAndEnter(const AnsiString &line, TShiftState shift) {
    TypeIntoBox(line);
    user::PressKey(VK_RETURN, shift);
}

void AppTest::ExpectBoxFocusedAndTakingLetters(const std::string &line) {
    EXPECT_EQ(Focused(), frmMain->cmbCmd);
    EXPECT_TRUE(user::HasKeyboardFocus(frmMain->cmbCmd));
    EXPECT_EQ(frmMain->cmbCmd->Text(), line);
    EXPECT_EQ(frmMain->cmbCmd->SelStart(), 0);
    EXPECT_EQ(frmMain->cmbCmd->SelLength(), static_cast<int>(line.size()));
    user::TypeText("pwd");
    EXPECT_EQ(frmMain->cmbCmd->Text(), "pwd");
}

std::vector<std::string> AppTest::History() const {
    std::vector<std::string> items;
    TStrings &list = frmMain->cmbCmd->Items();
    for (int i = 0; i < list.Count(); ++i)
        items.push_back(list[i]);
    return items;
}

int main(int argc, char **argv) {
    user::PrepareProcess();
    ::testing::InitGoogleTest(&argc, argv);
    // As the program entry does.
    InitializeProgram(argc, argv);
    return RUN_ALL_TESTS();
}
