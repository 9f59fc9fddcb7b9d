// The menus: captions and shortcuts, the Settings menu's live marks, word wrap and its scroll
// bars, clearing the history and the view, select all.
#include "AppHarness.h"

namespace {

// The menu of the bar with this title, as shown, or null.
const user::TShownMenu *MenuNamed(const std::vector<user::TShownMenu> &bar,
                                  const AnsiString &title) {
    // Titles are compared whole, and the first menu with that title wins. The pointer goes into
    // `bar`, so it is good only while that vector lives.
    for (const user::TShownMenu &menu : bar)
        if (menu.Title == title)
            return &menu;
    return nullptr;
}

// The entry of `menu` whose text starts with `text`, or null.
const user::TShownMenuEntry *EntryNamed(const user::TShownMenu &menu, const AnsiString &text) {
    // `rfind(text, 0) == 0` is a prefix test, because an entry's text may carry a tab and a
    // shortcut after its caption. For example, "結果をクリア(&M)\tCtrl+R" starts with "結果をクリア(&M)". The
    // first entry that matches wins.
    for (const user::TShownMenuEntry &entry : menu.Entries)
        if (entry.Text.rfind(text, 0) == 0)
            return &entry;
    return nullptr;
}

} // namespace

TEST_F(AppTest, MenusCarryTheirCaptionsAndShortcuts) {
    StartWindow();
    // The bar is read once, and every pointer that MenuNamed and EntryNamed hand back points into
    // this vector.
    const std::vector<user::TShownMenu> bar = user::MenuBar(frmMain);
    struct Entry {
        const char *menu;
        const char *entry;
        const char *shortcut;
    };
    const Entry entries[] = {
        {"ﾌｧｲﾙ(&F)", "名前を付けて保存(&S)", "Ctrl+S"},
        {"ﾌｧｲﾙ(&F)", "終了(&Q)", ""},
        {"編集(&E)", "入力したコマンドをクリア(&C)", ""},
        {"編集(&E)", "結果をクリア(&M)", "Ctrl+R"},
        {"編集(&E)", "すべてを選択(&A)", "Ctrl+A"},
        {"設定(&S)", "入力したコマンドを終了時に保存(&S)", ""},
        {"設定(&S)", "基本コマンドを起動時に読み込む(&L)", ""},
        {"設定(&S)", "入力したコマンドを起動時に読み込む(&R)", ""},
        {"設定(&S)", "表示を右端で折り返す(&W)", ""},
        {"設定(&S)", "オートコンプリートを使用する(&A)", ""},
    };
    for (const Entry &e : entries) {
        SCOPED_TRACE(e.entry);
        const user::TShownMenu *menu = MenuNamed(bar, SystemText(e.menu));
        ASSERT_NE(menu, nullptr);
        const user::TShownMenuEntry *entry = EntryNamed(*menu, SystemText(e.entry));
        ASSERT_NE(entry, nullptr);
        // The shortcut is shown beside the caption.
        AnsiString expected = SystemText(e.entry);
        // An empty shortcut string means the caption stands alone, with no tab after it.
        if (*e.shortcut)
            expected += "\t" + SystemText(e.shortcut);
        EXPECT_EQ(entry->Text, expected);
    }
    const user::TShownMenu *file = MenuNamed(bar, SystemText("ﾌｧｲﾙ(&F)"));
    ASSERT_NE(file, nullptr);
    // The File menu counts its separator as an entry: save, separator, exit. That is why index 1
    // must be the separator.
    ASSERT_EQ(file->Entries.size(), 3u);
    EXPECT_TRUE(file->Entries[1].Separator);
    EXPECT_EQ(user::ButtonText(frmMain->btnRun), SystemText("実行"));
}

TEST_F(AppTest, SettingsMenuMirrorsWordWrapAndAutocompleteWhenItOpens) {
    StartWindow();
    TMenuItem *wrap = frmMain->mnuSettingWardWrap;
    TMenuItem *autoc = frmMain->mnuSettingAuto;
    frmMain->MemoConsole->AppendText("some text\n");
    const std::string text = frmMain->MemoConsole->Text();

    // Two rounds toggle each switch away and back, so both directions are checked whatever the
    // start state is.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const bool wrapBefore = frmMain->MemoConsole->WordWrap();
        user::ChooseMenuEntry(wrap);
        EXPECT_EQ(frmMain->MemoConsole->WordWrap(), !wrapBefore);
        // Wrapping on leaves only the vertical bar, and wrapping off brings back both. When
        // `wrapBefore` is true, wrap is now off, so ssBoth is expected.
        EXPECT_EQ(frmMain->MemoConsole->ScrollBars(), wrapBefore ? ssBoth : ssVertical);
        EXPECT_EQ(user::MemoWordWrap(frmMain->MemoConsole), !wrapBefore);
        EXPECT_EQ(user::MemoScrollBars(frmMain->MemoConsole), wrapBefore ? ssBoth : ssVertical);
        // The mark follows only when the menu opens.
        EXPECT_EQ(wrap->Checked(), wrapBefore);
        user::OpenAndCloseMenu(frmMain->mnuSetting);
        EXPECT_EQ(wrap->Checked(), !wrapBefore);
        // Changing the wrap must not change the view's text, only how it is laid out.
        EXPECT_EQ(frmMain->MemoConsole->Text(), text);

        const bool autoBefore = frmMain->cmbCmd->AutoComplete();
        user::ChooseMenuEntry(autoc);
        EXPECT_EQ(frmMain->cmbCmd->AutoComplete(), !autoBefore);
        // As with wrap, the autocomplete mark lags until the Settings menu is opened.
        EXPECT_EQ(autoc->Checked(), autoBefore);
        user::OpenAndCloseMenu(frmMain->mnuSetting);
        EXPECT_EQ(autoc->Checked(), !autoBefore);
    }
}

TEST_F(AppTest, StoredSwitchesToggleTheirOwnMarks) {
    StartWindow();
    struct Item {
        TMenuItem *item;
        bool initial;
    };
    // These are the marks when the test writes no settings file: CmdSave and DefaultLoad are on,
    // AddLoad is off. Click() flips each one without opening a menu.
    const Item items[] = {{frmMain->mnuSettingCmdSave, true},
                          {frmMain->mnuSettingDefaultLoad, true},
                          {frmMain->mnuSettingAddLoad, false}};
    for (const Item &i : items) {
        EXPECT_EQ(i.item->Checked(), i.initial);
        i.item->Click();
        EXPECT_EQ(i.item->Checked(), !i.initial);
    }
    // Closing writes the settings. The flipped values must appear together under [menu], in the
    // platform's line breaks.
    ASSERT_TRUE(CloseWindow());
    EXPECT_NE(
        ReadFile(settingsFile).find(NativeLines("[menu]\nCmdSave=0\nDefaultLoad=0\nAddLoad=1\n")),
        std::string::npos);
}

TEST_F(AppTest, ClearHistoryRemovesTextAndItems) {
    // default.ini puts "a" and "b" into the history, so clearing has both loaded items and typed
    // text to remove.
    WriteFile(exeDir / "default.ini", "a\nb\n");
    StartWindow();
    frmMain->cmbCmd->SetText("typed");
    frmMain->mnuCmdClear->Click();
    EXPECT_EQ(frmMain->cmbCmd->Text(), "");
    EXPECT_TRUE(History().empty());
    EXPECT_EQ(frmMain->cmbCmd->Items().Count(), 0);
}

TEST_F(AppTest, CtrlRClearsTheViewFromTheCommandBox) {
    StartWindow();
    TypeAndEnter("echo x");
    frmMain->cmbCmd->SetFocus();
    user::PressKey('R', ssCtrl);
    EXPECT_EQ(frmMain->MemoConsole->Text(), "");
    // An empty command after the clear writes only the prompt, which shows the view starts again
    // from nothing.
    TypeAndEnter("");
    EXPECT_EQ(frmMain->MemoConsole->Text(), NativeLines(startDir.string() + ">\n"));
}

TEST_F(AppTest, SelectAllWorksOnlyInAFocusedNonEmptyView) {
    StartWindow();
    TMenuItem *edit = frmMain->mnuEdit;
    TMenuItem *selectAll = frmMain->mnuEditSelectAll;

    // Focus in the command box: greyed, and Ctrl+A does not select the box's text.
    frmMain->cmbCmd->SetText("abc");
    frmMain->cmbCmd->SetFocus();
    // Events are processed so the focus change lands before the selection is set.
    user::ProcessEvents();
    frmMain->cmbCmd->SetSelStart(1);
    frmMain->cmbCmd->SetSelLength(1);
    user::PressKey('A', ssCtrl);
    EXPECT_EQ(frmMain->cmbCmd->SelText(), "b");
    user::OpenAndCloseMenu(edit);
    EXPECT_FALSE(selectAll->Enabled());

    // Focus in an empty view: greyed.
    frmMain->mnuMemoClearClick(nullptr);
    frmMain->MemoConsole->SetFocus();
    user::ProcessEvents();
    user::OpenAndCloseMenu(edit);
    EXPECT_FALSE(selectAll->Enabled());

    // Focus in a view with text: Ctrl+A selects all of it.
    frmMain->MemoConsole->SetText(NativeLines("line 1\nline 2"));
    frmMain->MemoConsole->SetSelStart(0);
    frmMain->MemoConsole->SetSelLength(0);
    frmMain->MemoConsole->SetFocus();
    user::ProcessEvents();
    // Enabled is checked only after opening the Edit menu, since the test checks it at that point.
    user::OpenAndCloseMenu(edit);
    EXPECT_TRUE(selectAll->Enabled());
    // The view is focused again so Ctrl+A goes to it.
    frmMain->MemoConsole->SetFocus();
    user::ProcessEvents();
    user::PressKey('A', ssCtrl);
    EXPECT_EQ(frmMain->MemoConsole->SelStart(), 0);
    // The whole native text is selected: 13 bytes with LF breaks, or 14 when the break is CR LF.
    EXPECT_EQ(frmMain->MemoConsole->SelLength(),
              static_cast<int>(NativeLines("line 1\nline 2").size()));
}

TEST_F(AppTest, ExitMenuSavesLikeTheCloseBox) {
    StartWindow();
    user::ChooseMenuEntry(frmMain->mnuExit);
    EXPECT_FALSE(frmMain->Visible());
    // Both the settings file and cmdList.ini are expected beside each other after the Exit entry.
    EXPECT_TRUE(fs::exists(settingsFile));
    EXPECT_TRUE(fs::exists(exeDir / "cmdList.ini"));
}

TEST_F(AppTest, TheCloseBoxAsksTheSameQuestion) {
    // A directory at cmdList.ini's path is expected to make closing stop. The window stays shown,
    // and exactly one box appears.
    fs::create_directories(exeDir / "cmdList.ini");
    StartWindow();
    user::ClickCloseBox(frmMain);
    EXPECT_TRUE(user::WindowShown(frmMain));
    ASSERT_EQ(Boxes().size(), 1u);
}
