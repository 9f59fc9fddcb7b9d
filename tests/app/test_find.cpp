// Finding in the view: Ctrl+F opens the find bar under the view, Enter and the bar's buttons,
// F3 and Shift+F3 select the next and previous match from the caret and bring it into sight,
// going round the end once; the letter case counts only when asked; Japanese is matched by
// whole characters; "not found" is said in the bar, never in a box; Esc closes the bar.
#include "AppHarness.h"
#include "UserSideSeen.h"

namespace {

// The view's text, and where `needle` stands in it the `n`-th time (from 0).
int Nth(const std::string &text, const std::string &needle, int n) {
    std::size_t at = text.find(needle);
    while (n-- > 0 && at != std::string::npos)
        at = text.find(needle, at + 1);
    return static_cast<int>(at);
}

struct TSelection {
    int Start, Length;
    bool operator==(const TSelection &) const = default;
};

TSelection Selected() {
    return {frmMain->MemoConsole->SelStart(), frmMain->MemoConsole->SelLength()};
}

} // namespace

TEST_F(AppTest, TheFindBarSelectsMatchesForwardAndBackAndGoesRoundTheEnd) {
    StartWindow();
    const std::string text =
        NativeLines(SystemText("日本語の出力\nquellun の行\n日本\nにほん日本\nQUELLUN\n"));
    frmMain->MemoConsole->SetText(text);
    frmMain->MemoConsole->SetSelStart(0);
    EXPECT_FALSE(user::ControlShown(frmMain->edtFind));
    frmMain->MemoConsole->SetFocus();
    user::PressKey('F', ssCtrl);
    ASSERT_TRUE(user::ControlShown(frmMain->edtFind));
    EXPECT_TRUE(user::HasKeyboardFocus(frmMain->edtFind));

    const std::string nihon = SystemText("日本");
    user::TypeText(nihon);
    struct TStep {
        const char *Name;
        std::function<void()> Act;
        int Match; // which "日本" is selected
        const char *Status;
    };
    const TStep steps[] = {
        {"Enter: the first", [] { user::PressKey(VK_RETURN); }, 0, ""},
        {"F3: the next", [] { user::PressKey(VK_F3); }, 1, ""},
        {"Shift+Enter: the one before", [] { user::PressKey(VK_RETURN, ssShift); }, 0, ""},
        {"Shift+F3 before the first: round to the last", [] { user::PressKey(VK_F3, ssShift); }, 2,
         "末尾から続けました"},
        {"F3 past the last: round to the first", [] { user::PressKey(VK_F3); }, 0,
         "先頭から続けました"},
        // (A click gives the button the focus: the keys above go to the text box.)
        {"the button: the next", [] { user::ClickButton(frmMain->btnFindNext); }, 1, ""},
        {"the other button: the one before", [] { user::ClickButton(frmMain->btnFindPrevious); }, 0,
         ""},
    };
    for (const TStep &step : steps) {
        SCOPED_TRACE(step.Name);
        step.Act();
        EXPECT_EQ(Selected(),
                  (TSelection{Nth(text, nihon, step.Match), static_cast<int>(nihon.size())}));
        EXPECT_EQ(frmMain->MemoConsole->SelText(), nihon);
        EXPECT_EQ(user::LabelText(frmMain->lblFindStatus), SystemText(step.Status));
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AppTest, LetterCaseCountsOnlyWhenAskedAndNotFoundIsSaidInTheBar) {
    StartWindow();
    const std::string text = NativeLines("quellun line\nQUELLUN\nQuellun\n");
    frmMain->MemoConsole->SetText(text);
    frmMain->MemoConsole->SetSelStart(0);
    user::PressKey('F', ssCtrl);
    user::TypeText("QUELLUN");
    user::PressKey(VK_RETURN);
    // Any case: the first one.
    EXPECT_EQ(Selected(), (TSelection{0, 7}));
    user::ClickCheckBox(frmMain->chkFindCase);
    ASSERT_TRUE(frmMain->chkFindCase->Checked());
    frmMain->edtFind->SetFocus();
    frmMain->MemoConsole->SetSelStart(0);
    user::PressKey(VK_F3);
    EXPECT_EQ(Selected(), (TSelection{Nth(text, "QUELLUN", 0), 7}));
    user::PressKey(VK_F3);
    // The same one again, the only match of this case, found by going round.
    EXPECT_EQ(Selected(), (TSelection{Nth(text, "QUELLUN", 0), 7}));

    frmMain->edtFind->SetText("quellunx");
    const TSelection before = Selected();
    user::PressKey(VK_F3);
    EXPECT_EQ(user::LabelText(frmMain->lblFindStatus), SystemText("見つかりません"));
    EXPECT_EQ(Selected(), before);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(AppTest, JapaneseIsMatchedByWholeCharactersNeverHalfOfOne) {
    StartWindow();
    // In code page 932 the second byte of 表 is "\", and that of ソ is "\" too; in UTF-8 no
    // byte of a Japanese character is one of ASCII's. Either way only the "\" of its own is found.
    const std::string text = NativeLines(SystemText("表示ソフト\nC:\\dir\n"));
    frmMain->MemoConsole->SetText(text);
    frmMain->MemoConsole->SetSelStart(0);
    user::PressKey('F', ssCtrl);
    user::TypeText("\\");
    user::PressKey(VK_RETURN);
    EXPECT_EQ(frmMain->MemoConsole->SelText(), "\\");
    EXPECT_EQ(Selected(), (TSelection{Nth(text, "C:\\", 0) + 2, 1}));
    user::PressKey(VK_F3);
    EXPECT_EQ(Selected(), (TSelection{Nth(text, "C:\\", 0) + 2, 1}));
}

TEST_F(AppTest, ACharacterIsNotFoundAcrossTheBoundaryOfTwoOthers) {
    StartWindow();
    // In code page 932 "∵A" is 81 E6 41, and E6 41 is 襤: the bytes are there, the character is
    // not. A text that has it shows where.
    const std::string text = NativeLines(SystemText("∵A\n襤\n"));
    const std::string character = SystemText("襤");
    const TSelection theCharacter{static_cast<int>(text.rfind(character)),
                                  static_cast<int>(character.size())};
    frmMain->MemoConsole->SetText(text);
    frmMain->MemoConsole->SetSelStart(0);
    user::PressKey('F', ssCtrl);
    frmMain->edtFind->SetText(character);
    user::PressKey(VK_RETURN);
    EXPECT_EQ(Selected(), theCharacter);
    EXPECT_EQ(frmMain->MemoConsole->SelText(), character);
    // Round the end: the same one, the only one.
    user::PressKey(VK_F3);
    EXPECT_EQ(Selected(), theCharacter);
}

TEST_F(AppTest, AMatchFarDownIsBroughtIntoSight) {
    StartWindow();
    std::string text;
    for (int i = 0; i < 2000; ++i)
        text += "line " + std::to_string(i) + "\n";
    text += SystemText("最後の行 here") + "\n";
    frmMain->MemoConsole->SetText(NativeLines(text));
    frmMain->MemoConsole->SetSelStart(0);
    frmMain->MemoConsole->ScrollCaretIntoView();
    user::PressKey('F', ssCtrl);
    user::TypeText("here");
    user::PressKey(VK_RETURN);
    EXPECT_EQ(frmMain->MemoConsole->SelText(), "here");
    EXPECT_TRUE(user::MemoCaretInSight(frmMain->MemoConsole));
}

TEST_F(AppTest, EscClosesTheFindBarAndTheFocusGoesBackAndF3OpensItAgain) {
    StartWindow();
    frmMain->MemoConsole->SetText(NativeLines("abc\nabc\n"));
    frmMain->cmbCmd->SetFocus();
    user::PressKey('F', ssCtrl);
    user::TypeText("abc");
    user::PressKey(VK_ESCAPE);
    EXPECT_FALSE(user::ControlShown(frmMain->edtFind));
    EXPECT_TRUE(user::HasKeyboardFocus(frmMain->cmbCmd));
    // F3 with the bar closed opens it again and finds, so that what it found can be told.
    frmMain->MemoConsole->SetSelStart(0);
    user::PressKey(VK_F3);
    EXPECT_TRUE(user::ControlShown(frmMain->edtFind));
    EXPECT_EQ(Selected(), (TSelection{0, 3}));
    // The bar's close button.
    user::ClickButton(frmMain->btnFindClose);
    EXPECT_FALSE(user::ControlShown(frmMain->edtFind));
    EXPECT_TRUE(Boxes().empty());
}
