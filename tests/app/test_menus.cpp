// The menus: captions and shortcuts, the Settings menu's live marks, word wrap and its scroll
// bars, clearing the history and the view, select all.
#include "AppHarness.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include <csignal>

namespace {

QMenu *MenuNamed(QWidget *window, const QString &title) {
    for (QMenuBar *bar : window->findChildren<QMenuBar *>())
        for (QAction *a : bar->actions())
            if (a->text() == title)
                return a->menu();
    return nullptr;
}

// Opens a menu of the menu bar as a click would, and closes it again.
void OpenAndClose(QMenu *menu) {
    menu->popup(QPoint(0, 0));
    QApplication::processEvents();
    menu->hide();
    QApplication::processEvents();
}

QAction *EntryNamed(QMenu *menu, const QString &text) {
    for (QAction *a : menu->actions())
        if (a->text().startsWith(text))
            return a;
    return nullptr;
}

} // namespace

TEST_F(AppTest, MenusCarryTheirCaptionsAndShortcuts) {
    StartWindow();
    QWidget *window = static_cast<QWidget *>(frmMain->Handle());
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
        QMenu *menu = MenuNamed(window, QString::fromUtf8(e.menu));
        ASSERT_NE(menu, nullptr);
        QAction *a = EntryNamed(menu, QString::fromUtf8(e.entry));
        ASSERT_NE(a, nullptr);
        // The shortcut is shown beside the caption.
        QString expected = QString::fromUtf8(e.entry);
        if (*e.shortcut)
            expected += QLatin1Char('\t') + QString::fromUtf8(e.shortcut);
        EXPECT_EQ(a->text(), expected);
    }
    EXPECT_EQ(MenuNamed(window, QString::fromUtf8("ﾌｧｲﾙ(&F)"))->actions().size(), 3);
    EXPECT_TRUE(MenuNamed(window, QString::fromUtf8("ﾌｧｲﾙ(&F)"))->actions()[1]->isSeparator());
    EXPECT_EQ(RunButton()->text(), QString::fromUtf8("実行"));
}

TEST_F(AppTest, SettingsMenuMirrorsWordWrapAndAutocompleteWhenItOpens) {
    StartWindow();
    QWidget *window = static_cast<QWidget *>(frmMain->Handle());
    QMenu *settings = MenuNamed(window, QString::fromUtf8("設定(&S)"));
    ASSERT_NE(settings, nullptr);
    QAction *wrap = EntryNamed(settings, QString::fromUtf8("表示を右端で折り返す"));
    QAction *autoc = EntryNamed(settings, QString::fromUtf8("オートコンプリート"));
    frmMain->MemoConsole->AppendText("some text\n");
    const std::string text = frmMain->MemoConsole->Text();

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const bool wrapBefore = frmMain->MemoConsole->WordWrap();
        wrap->trigger();
        EXPECT_EQ(frmMain->MemoConsole->WordWrap(), !wrapBefore);
        EXPECT_EQ(frmMain->MemoConsole->ScrollBars(), wrapBefore ? ssBoth : ssVertical);
        EXPECT_EQ(Memo()->lineWrapMode() == QPlainTextEdit::WidgetWidth, !wrapBefore);
        // The mark follows only when the menu opens.
        EXPECT_EQ(wrap->isChecked(), wrapBefore);
        OpenAndClose(settings);
        EXPECT_EQ(wrap->isChecked(), !wrapBefore);
        EXPECT_EQ(frmMain->MemoConsole->Text(), text);

        const bool autoBefore = frmMain->cmbCmd->AutoComplete();
        autoc->trigger();
        EXPECT_EQ(frmMain->cmbCmd->AutoComplete(), !autoBefore);
        EXPECT_EQ(autoc->isChecked(), autoBefore);
        OpenAndClose(settings);
        EXPECT_EQ(autoc->isChecked(), !autoBefore);
    }
}

TEST_F(AppTest, StoredSwitchesToggleTheirOwnMarks) {
    StartWindow();
    struct Item {
        TMenuItem *item;
        bool initial;
    };
    const Item items[] = {{frmMain->mnuSettingCmdSave, true},
                          {frmMain->mnuSettingDefaultLoad, true},
                          {frmMain->mnuSettingAddLoad, false}};
    for (const Item &i : items) {
        EXPECT_EQ(i.item->Checked(), i.initial);
        i.item->Click();
        EXPECT_EQ(i.item->Checked(), !i.initial);
    }
    ASSERT_TRUE(CloseWindow());
    EXPECT_NE(ReadFile(settingsFile).find("[menu]\nCmdSave=0\nDefaultLoad=0\nAddLoad=1\n"),
              std::string::npos);
}

TEST_F(AppTest, ClearHistoryRemovesTextAndItems) {
    WriteFile(exeDir / "default.ini", "a\nb\n");
    StartWindow();
    frmMain->cmbCmd->SetText("typed");
    frmMain->mnuCmdClear->Click();
    EXPECT_EQ(frmMain->cmbCmd->Text(), "");
    EXPECT_TRUE(History().empty());
    EXPECT_EQ(Combo()->count(), 0);
}

TEST_F(AppTest, CtrlRClearsTheViewFromTheCommandBox) {
    StartWindow();
    TypeAndEnter("echo x");
    ComboEdit()->setFocus();
    PressCtrl(Qt::Key_R);
    EXPECT_EQ(frmMain->MemoConsole->Text(), "");
    TypeAndEnter("");
    EXPECT_EQ(frmMain->MemoConsole->Text(), startDir.string() + ">\n");
}

TEST_F(AppTest, SelectAllWorksOnlyInAFocusedNonEmptyView) {
    StartWindow();
    QWidget *window = static_cast<QWidget *>(frmMain->Handle());
    QMenu *edit = MenuNamed(window, QString::fromUtf8("編集(&E)"));
    QAction *selectAll = EntryNamed(edit, QString::fromUtf8("すべてを選択"));
    ASSERT_NE(selectAll, nullptr);

    // Focus in the command box: greyed, and Ctrl+A does not select the box's text.
    frmMain->cmbCmd->SetText("abc");
    frmMain->cmbCmd->SetFocus();
    QApplication::processEvents();
    ComboEdit()->setSelection(1, 1);
    PressCtrl(Qt::Key_A);
    EXPECT_EQ(ComboEdit()->selectedText(), "b");
    OpenAndClose(edit);
    EXPECT_FALSE(selectAll->isEnabled());

    // Focus in an empty view: greyed.
    frmMain->mnuMemoClearClick(nullptr);
    frmMain->MemoConsole->SetFocus();
    QApplication::processEvents();
    OpenAndClose(edit);
    EXPECT_FALSE(selectAll->isEnabled());

    // Focus in a view with text: Ctrl+A selects all of it.
    frmMain->MemoConsole->SetText("line 1\nline 2");
    frmMain->MemoConsole->SetSelStart(0);
    frmMain->MemoConsole->SetSelLength(0);
    frmMain->MemoConsole->SetFocus();
    QApplication::processEvents();
    OpenAndClose(edit);
    EXPECT_TRUE(selectAll->isEnabled());
    frmMain->MemoConsole->SetFocus();
    QApplication::processEvents();
    PressCtrl(Qt::Key_A);
    EXPECT_EQ(frmMain->MemoConsole->SelStart(), 0);
    EXPECT_EQ(frmMain->MemoConsole->SelLength(), 13);
}

TEST_F(AppTest, ExitMenuSavesLikeTheCloseBox) {
    StartWindow();
    QWidget *window = static_cast<QWidget *>(frmMain->Handle());
    EntryNamed(MenuNamed(window, QString::fromUtf8("ﾌｧｲﾙ(&F)")), QString::fromUtf8("終了"))
        ->trigger();
    QApplication::processEvents();
    EXPECT_FALSE(frmMain->Visible());
    EXPECT_TRUE(fs::exists(settingsFile));
    EXPECT_TRUE(fs::exists(exeDir / "cmdList.ini"));
}

TEST_F(AppTest, TheCloseBoxAsksTheSameQuestion) {
    fs::create_directories(exeDir / "cmdList.ini");
    StartWindow();
    QWidget *window = static_cast<QWidget *>(frmMain->Handle());
    window->close();
    QApplication::processEvents();
    EXPECT_TRUE(window->isVisible());
    ASSERT_EQ(boxes->boxes.size(), 1u);
}

TEST_F(AppTest, ATerminationSignalClosesThroughTheCloseQuery) {
    WriteFile(exeDir / "default.ini", "dir\n");
    StartWindow();
    ASSERT_EQ(::raise(SIGTERM), 0);
    for (int i = 0; i < 200 && frmMain->Visible(); ++i)
        QTest::qWait(10);
    EXPECT_FALSE(frmMain->Visible());
    EXPECT_TRUE(Application->Terminated());
    EXPECT_TRUE(fs::exists(settingsFile));
    EXPECT_EQ(ReadFile(exeDir / "cmdList.ini"), "dir\n");
}
