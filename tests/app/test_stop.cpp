// Stopping a run and seeing that one goes on: the 編集 menu's entry, Ctrl+Break and Esc end the
// innermost run with everything it started, and the run finishes as any run does; while a run
// goes on the caption says so, the pointer over the view is the arrow with the hourglass, and the
// entry can be chosen, which it cannot otherwise.
#include "AppHarness.h"
#include "BuildSide.h"
#include "ChildProcesses.h"
#include "UserSideSeen.h"

#include <chrono>
#include <functional>

namespace {

std::string Prompt(const fs::path &dir) {
    return dir.string() + ">";
}

long NumberIn(const fs::path &file) {
    return std::stol(ReadFile(file));
}

// The caption while a run goes on in `dir`.
AnsiString RunningCaption(const fs::path &dir) {
    return SystemText("実行中: ") + dir.string() + " - Quellun";
}

} // namespace

TEST_F(AppTest, AStopEndsTheRunWithWhatItStartedAndTheRunFinishesAsAnyRunDoes) {
    struct TCase {
        const char *Name;
        const char *Mode;
        // The number in the file: the child's own, or the copy it started.
        bool GrandChild;
        std::function<void()> Stop;
    };
    const TCase cases[] = {
        {"Esc, a child that ignores the request to end", "deaf", false,
         [] { user::PressKey(VK_ESCAPE); }},
        {"Ctrl+Break, a child that started a program in a session of its own", "grandchild", true,
         [] { user::PressKey(VK_CANCEL, ssCtrl); }},
        {"the menu entry, a child that waits", "ready", false,
         [] { user::ChooseMenuEntry(frmMain->mnuEditStop); }},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        fs::remove(startDir / "child.pid");
        StartWindow();
        const std::string line = ChildLine(std::string(c.Mode) + " child.pid");
        TypeIntoBox(line);
        // What the user sees while the run goes on, and when it was asked to stop.
        AnsiString caption, title;
        user::TPointer pointer = user::TPointer::Other;
        bool stopGreyed = true, stopped = false;
        std::chrono::steady_clock::time_point stoppedAt;
        user::TWindowTimer stopper(20, [&] {
            if (stopped || !fs::exists(startDir / "child.pid"))
                return;
            stopped = true;
            caption = frmMain->Caption();
            title = user::WindowTitle(frmMain);
            pointer = user::PointerOver(frmMain->MemoConsole);
            stopGreyed = user::MenuEntryGreyed(frmMain->mnuEditStop);
            stoppedAt = std::chrono::steady_clock::now();
            c.Stop();
        });
        user::PressKey(VK_RETURN);
        ASSERT_TRUE(stopped);
        // Soon after the stop, even for a child that ignores the request: it is made to end.
        EXPECT_LT(std::chrono::steady_clock::now() - stoppedAt, std::chrono::seconds(5));
        EXPECT_EQ(caption, RunningCaption(startDir));
        EXPECT_EQ(title, RunningCaption(startDir));
        EXPECT_EQ(pointer, user::TPointer::BusyWithWork);
        EXPECT_FALSE(stopGreyed);

        // The output written so far, the empty error block and the prompt; the line in the
        // history; the window as it is when nothing runs.
        const std::string p = Prompt(startDir);
        EXPECT_EQ(frmMain->MemoConsole->Text(),
                  NativeLines(p + "\n" + line + "\nready\n\n\n" + p + "\n"));
        EXPECT_EQ(History(), std::vector<std::string>{line});
        EXPECT_EQ(user::WindowTitle(frmMain), startDir.string() + " - Quellun");
        EXPECT_NE(user::PointerOver(frmMain->MemoConsole), user::TPointer::BusyWithWork);
        EXPECT_TRUE(user::MenuEntryGreyed(frmMain->mnuEditStop));
        EXPECT_TRUE(Boxes().empty());

        // The child, or the program it started in a session of its own, is gone.
        const long pid = NumberIn(startDir / "child.pid");
        EXPECT_TRUE(user::WaitUntil([pid] { return build::ProcessGone(pid); }, 5000))
            << (c.GrandChild ? "the grandchild" : "the child") << " is still there";
        build::EndProcess(pid);
        DestroyWindow();
    }
}

TEST_F(AppTest, AStopDuringANestedRunEndsOnlyTheInnerOne) {
    StartWindow();
    const std::string outer = ChildLine("wait outer.go");
    const std::string inner = ChildLine("ready inner.pid");
    enum { Outer, Inner, Stopped, Released } stage = Outer;
    bool outerStillRunning = false;
    TypeIntoBox(outer);
    // Each step has a timer of its own: the one that starts the inner run is still inside that
    // run when the next step is due.
    user::TWindowTimer starter(20, [&] {
        if (stage != Outer)
            return;
        stage = Inner;
        frmMain->cmbCmd->SetText(inner);
        user::ClickButton(frmMain->btnRun);
    });
    user::TWindowTimer stopper(20, [&] {
        if (stage != Inner || !fs::exists(startDir / "inner.pid"))
            return;
        stage = Stopped;
        user::PressKey(VK_ESCAPE);
    });
    user::TWindowTimer releaser(20, [&] {
        // Once the inner run has finished: the outer one still goes on, and may end now.
        if (stage != Stopped || History().empty())
            return;
        stage = Released;
        outerStillRunning = frmMain->Caption() == RunningCaption(startDir) &&
                            !user::MenuEntryGreyed(frmMain->mnuEditStop);
        WriteFile(startDir / "outer.go", "");
    });
    user::PressKey(VK_RETURN);
    ASSERT_EQ(stage, Released);
    EXPECT_TRUE(outerStillRunning);
    const std::string p = Prompt(startDir);
    EXPECT_EQ(frmMain->MemoConsole->Text(),
              NativeLines(p + "\n" + outer + "\n" + inner + "\nready\n\n\n" + p + "\n" +
                          "waited\n\n\n" + p + "\n"));
    EXPECT_EQ(History(), (std::vector<std::string>{inner, outer}));
    const long pid = NumberIn(startDir / "inner.pid");
    EXPECT_TRUE(build::ProcessGone(pid));
    build::EndProcess(pid);
    EXPECT_EQ(frmMain->Caption(), startDir.string() + " - Quellun");
}

TEST_F(AppTest, WithNothingRunningTheStopIsGreyedAndItsKeysStopNothing) {
    StartWindow();
    TypeAndEnter("echo x");
    const std::string view = frmMain->MemoConsole->Text();
    const AnsiString caption = frmMain->Caption();
    EXPECT_TRUE(user::MenuEntryGreyed(frmMain->mnuEditStop));
    EXPECT_FALSE(frmMain->mnuEditStop->Enabled());
    user::ChooseMenuEntry(frmMain->mnuEditStop);
    user::PressKey(VK_CANCEL, ssCtrl);
    // Esc goes to the focused control as ever: the command box keeps its text.
    frmMain->cmbCmd->SetFocus();
    user::PressKey(VK_ESCAPE);
    EXPECT_EQ(frmMain->cmbCmd->Text(), "echo x");
    EXPECT_EQ(frmMain->MemoConsole->Text(), view);
    EXPECT_EQ(frmMain->Caption(), caption);
    EXPECT_EQ(user::WindowTitle(frmMain), caption);
    EXPECT_NE(user::PointerOver(frmMain->MemoConsole), user::TPointer::BusyWithWork);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AppTest, TheStopEntryStandsInTheEditMenuWithItsShortcut) {
    StartWindow();
    const std::vector<user::TShownMenu> bar = user::MenuBar(frmMain);
    const AnsiString expected = SystemText("実行中のコマンドを中止(&T)") + "\tCtrl+Break";
    bool found = false;
    for (const user::TShownMenu &menu : bar)
        if (menu.Title == SystemText("編集(&E)"))
            for (const user::TShownMenuEntry &entry : menu.Entries)
                found = found || entry.Text == expected;
    EXPECT_TRUE(found);
}
