// The forms layer through real Qt widgets offscreen: messages, focus, keys, the command box's
// completion, menus and shortcuts, the select-all action, the memo, the error display, closing
// and the save dialog.
#include "forms/ActnList.h"
#include "forms/ComCtrls.h"
#include "forms/Dialogs.h"
#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "forms/Menus.h"
#include "forms/StdCtrls.h"
#include "forms/qt/QtNative.h"
#include "rtl/SysUtils.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QStyleHints>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <Scintilla.h>
#include <ScintillaEditBase.h>
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Returns the control's native handle as a QWidget; asking a control for Handle() also rebuilds a
// window that was destroyed, which several tests use.
QWidget *W(TWinControl *c) {
    return static_cast<QWidget *>(c->Handle());
}

// Polls `pred` while running the event loop, so signals, timers and posted events can make it
// true. The predicate is checked first, so a condition that already holds returns at once with no
// events processed. The default limit is 5000 ms; on expiry the result is false, and the callers
// decide whether that fails the test.
template <class P> bool WaitFor(P pred, int ms = 5000) {
    QDeadlineTimer deadline(ms);
    while (!pred()) {
        if (deadline.hasExpired())
            return false;
        // Each pass processes events for at most 20 ms before checking again, so the deadline is
        // overrun by no more than about that much.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// Types one character that has no key of its own on the test keyboard (as an input method
// hands it over: a key event carrying the text).
void TypeChar(QWidget *w, const QString &ch) {
    // Key code 0 with the character as the event text: the receiver can only act on the text, not
    // on any key code.
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, ch);
    QApplication::sendEvent(w, &press);
    QKeyEvent release(QEvent::KeyRelease, 0, Qt::NoModifier, ch);
    QApplication::sendEvent(w, &release);
}

// Runs `f` on the modal widget of type T as soon as one is up; a modal exec blocks the test, so
// a timer looks for it.
template <class T> class TModalWatcher {
public:
    // The timer fires every 10 ms and looks at the active modal widget; the first one of type T is
    // handed to the action. The timer stops before the action runs, so one watcher handles one
    // dialog only, even if the action opens or waits on others.
    explicit TModalWatcher(std::function<void(T *)> f) : FAction(std::move(f)) {
        QObject::connect(&FTimer, &QTimer::timeout, [this] {
            // qobject_cast yields null for any other modal widget, such as a message box while a
            // file dialog is being watched, so those are left alone.
            if (auto *w = qobject_cast<T *>(QApplication::activeModalWidget())) {
                FTimer.stop();
                ++Seen;
                FAction(w);
            }
        });
        FTimer.start(10);
    }
    // Counts the dialogs handled; because the timer stops on the first, this is 0 or 1. Tests
    // compare it with 1 to prove the dialog really appeared.
    int Seen = 0;

private:
    std::function<void(T *)> FAction;
    // The timer is a member, so destroying the watcher stops the polling; the watcher must outlive
    // the modal call it waits for.
    QTimer FTimer;
};

// What an error display showed.
struct TShownBox {
    // The fields start at values no error display has (no icon, empty title and text), so an
    // unfilled record fails the comparisons.
    QMessageBox::Icon Icon = QMessageBox::NoIcon;
    QString Title, Text;
    QMessageBox::StandardButtons Buttons;
};

// The caller owns the returned watcher; the tests keep it in a unique_ptr around the call that
// shows the box. `shown` is captured by reference and must outlive the watcher.
TModalWatcher<QMessageBox> *CaptureBox(TShownBox &shown) {
    return new TModalWatcher<QMessageBox>([&shown](QMessageBox *box) {
        shown.Icon = box->icon();
        shown.Title = box->windowTitle();
        shown.Text = box->text();
        shown.Buttons = box->standardButtons();
        // Clicking OK closes the box, which lets the blocked exec return and the test go on.
        box->button(QMessageBox::Ok)->click();
    });
}

// A window laid out like the program's main window, with counters for its commands.
class TTestForm : public TForm {
public:
    // The bounds and alignments give the layout the layout test checks: a 41-pixel top panel, an
    // 81-pixel right panel holding the button, and the memo filling the rest of the client area.
    explicit TTestForm(TComponent *owner) : TForm(owner) {
        SetCaption("Quellun");
        SetBounds(194, 107, 666, 533);
        // The size is used as a pixel height, as the font test checks (12 for the box, 13 for the
        // memo); a face that is not installed maps to another one.
        SetFont({"ＭＳ Ｐゴシック", 12});

        Memo = new TMemo(this);
        Memo->SetParent(this);
        Memo->SetBounds(0, 41, 658, 446);
        Memo->SetAlign(alClient);
        Memo->SetFont({"ＭＳ ゴシック", 13});
        Memo->SetScrollBars(ssVertical);

        Panel1 = new TPanel(this);
        Panel1->SetParent(this);
        Panel1->SetBounds(0, 0, 658, 41);
        Panel1->SetAlign(alTop);

        CoolBar1 = new TCoolBar(this);
        CoolBar1->SetParent(Panel1);
        CoolBar1->SetBounds(1, 1, 575, 39);
        CoolBar1->SetAlign(alClient);

        Cmb = new TComboBox(this);
        Cmb->SetBounds(9, 0, 558, 20);
        // The box gets no SetParent call; adding it as a band makes it a child of the cool bar's
        // widget, placed past the gripper, as the layout test checks.
        CoolBar1->AddBand(Cmb, 20, 571);

        Panel2 = new TPanel(this);
        Panel2->SetParent(Panel1);
        Panel2->SetBounds(576, 1, 81, 39);
        Panel2->SetAlign(alRight);

        Btn = new TButton(this);
        Btn->SetParent(Panel2);
        Btn->SetBounds(8, 9, 65, 26);
        Btn->SetCaption("実行");
        // Anchored to the top and right of Panel2, the button keeps its place within that
        // fixed-width panel.
        Btn->SetAnchors(akTop | akRight);

        MainMenu = new TMainMenu(this);
        // Each Item call makes a menu entry with the form as owner and adds it under `parent`; "-"
        // entries are separators between the command groups.
        mnuFile = Item(MainMenu->Items(), "ﾌｧｲﾙ(&F)");
        mnuSave = Item(mnuFile, "名前を付けて保存(&S)", 16467);
        Item(mnuFile, "-");
        mnuExit = Item(mnuFile, "終了(&Q)");
        mnuEdit = Item(MainMenu->Items(), "編集(&E)");
        mnuMemoClear = Item(mnuEdit, "結果をクリア(&M)", 16466);
        Item(mnuEdit, "-");
        // Created with an empty caption: linking the action at the end of the constructor gives it
        // the action's caption, shortcut and enabled state, as the select-all test checks.
        mnuEditSelectAll = Item(mnuEdit, "");
        mnuSetting = Item(MainMenu->Items(), "設定(&S)");
        mnuSettingAuto = Item(mnuSetting, "オートコンプリートを使用する(&A)");

        ActionList1 = new TActionList(this);
        EditSelectAll1 = new TEditSelectAll(this);
        EditSelectAll1->SetCaption("すべてを選択(&A)");
        EditSelectAll1->SetCategory("編集");
        EditSelectAll1->SetShortCut(16449);
        ActionList1->AddAction(EditSelectAll1);
        // From here the entry follows the action; updating the action greys or enables the entry
        // too.
        mnuEditSelectAll->SetAction(EditSelectAll1);

        mnuSave->OnClick = [this](TObject *) { ++Saves; };
        mnuMemoClear->OnClick = [this](TObject *) { ++Clears; };
        mnuExit->OnClick = [this](TObject *) { Close(); };
        // A top-level entry's OnClick runs each time its menu opens, so the auto-complete mark is
        // refreshed from the box before the entries show.
        mnuSetting->OnClick = [this](TObject *) {
            ++SettingOpens;
            mnuSettingAuto->SetChecked(Cmb->AutoComplete());
        };
        SetMenu(MainMenu);
    }

    // The shortcut defaults to 0 for entries that are given none.
    TMenuItem *Item(TMenuItem *parent, const char *caption, TShortCut sc = 0) {
        auto *item = new TMenuItem(this);
        item->SetCaption(caption);
        item->SetShortCut(sc);
        parent->Add(item);
        return item;
    }

    TMemo *Memo;
    TPanel *Panel1, *Panel2;
    TCoolBar *CoolBar1;
    TComboBox *Cmb;
    TButton *Btn;
    TMainMenu *MainMenu;
    TMenuItem *mnuFile, *mnuSave, *mnuExit, *mnuEdit, *mnuMemoClear, *mnuEditSelectAll, *mnuSetting,
        *mnuSettingAuto;
    TActionList *ActionList1;
    TEditSelectAll *EditSelectAll1;
    // Counters that the menu handlers bump; tests compare them before and after a key press to see
    // which command ran.
    int Saves = 0, Clears = 0, SettingOpens = 0;
};

class FormsGui : public ::testing::Test {
protected:
    // AfterConstruction finishes building the form (Loaded calls, then OnCreate, as the
    // form-building test shows) and must come before Show.
    void SetUp() override {
        Form = new TTestForm(nullptr);
        Form->AfterConstruction();
        Form->Show();
        // Waits up to five seconds for the native window to be visible; the ASSERT ends the test
        // there if it never is.
        ASSERT_TRUE(WaitFor([&] { return W(Form)->isVisible(); }));
    }
    // Tests that delete the form themselves set Form to null, and deleting null does nothing.
    void TearDown() override { delete Form; }

    // Focuses a control and gives the widget that receives its keys.
    QWidget *Focus(TWinControl *c) {
        // SetFocus only asks for focus; the wait lets the event loop deliver it, and EXPECT rather
        // than ASSERT lets the test go on and report more.
        c->SetFocus();
        EXPECT_TRUE(WaitFor([&] { return c->Focused(); })) << "focus did not arrive";
        // Returns whichever widget Qt reports as focused, so key events go where Qt itself would
        // send them.
        return QApplication::focusWidget();
    }

    TTestForm *Form = nullptr;
};

TEST_F(FormsGui, LayoutLooksLikeTheMainWindow) {
    // Client sizes are read from the form rather than assumed, since the frame and menu bar take
    // space from the outer 666 by 533.
    const int cw = Form->ClientWidth(), ch = Form->ClientHeight();
    EXPECT_GT(cw, 600);
    EXPECT_EQ(Form->Panel1->Height(), 41);
    EXPECT_EQ(Form->Panel1->Width(), cw);
    EXPECT_EQ(Form->Panel2->Width(), 81);
    // With Panel2 right-aligned at 81 pixels wide, its left edge is cw - 81; for a client width of
    // 658 that is 577, and the cool bar fills the 577 pixels to its left.
    EXPECT_EQ(Form->Panel2->Left(), cw - 81);
    EXPECT_EQ(Form->CoolBar1->Width(), cw - 81);
    EXPECT_EQ(Form->Memo->Top(), 41);
    EXPECT_EQ(Form->Memo->Height(), ch - 41);
    // The widgets are where the controls say.
    EXPECT_EQ(W(Form->Btn)->geometry(), QRect(8, 9, 65, 26));
    EXPECT_EQ(W(Form->Btn)->parentWidget(), W(Form->Panel2));
    EXPECT_EQ(W(Form->Cmb)->parentWidget(), W(Form->CoolBar1));
    EXPECT_EQ(W(Form->Cmb)->x(), TCoolBar::GripperWidth);
    EXPECT_GT(W(Form->Cmb)->width(), 400);
    EXPECT_EQ(W(Form->Memo)->geometry(), QRect(0, 41, cw, ch - 41));
    // Outer bounds: offscreen has no frame, so outer and inner agree.
    EXPECT_EQ(Form->Width(), 666);
    EXPECT_EQ(Form->Height(), 533);
    EXPECT_EQ(W(Form)->windowTitle(), QStringLiteral("Quellun"));
    EXPECT_EQ(static_cast<QPushButton *>(W(Form->Btn))->text(), QStringLiteral("実行"));
}

TEST_F(FormsGui, FontsMapToInstalledFacesAtThePixelHeights) {
    const QFont memoFont = W(Form->Memo)->font();
    const QFont boxFont = W(Form->Cmb)->font();
    EXPECT_EQ(memoFont.pixelSize(), 13);
    EXPECT_EQ(boxFont.pixelSize(), 12);
    // A family is only checked when the requested face is absent: then the substitute face is
    // expected; an installed face needs no check.
    if (!QFontDatabase::families().contains(QStringLiteral("ＭＳ ゴシック"))) {
        EXPECT_EQ(memoFont.families().value(0), QStringLiteral("IPAGothic"));
    }
    if (!QFontDatabase::families().contains(QStringLiteral("ＭＳ Ｐゴシック"))) {
        EXPECT_EQ(boxFont.families().value(0), QStringLiteral("IPAPGothic"));
    }
}

TEST_F(FormsGui, TabOrderRunsThroughMemoBoxAndButton) {
    QWidget *memo = Focus(Form->Memo);
    QTest::keyClick(memo, Qt::Key_Tab);
    EXPECT_TRUE(Form->Cmb->Focused());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(Form->Btn->Focused());
    EXPECT_EQ(Form->ActiveControl(), Form->Btn);
}

TEST_F(FormsGui, WindowProcSeesFocusKeysAndDestroyAndHandleComesBack) {
    std::vector<UINT> seen;
    // The replacement handler logs each message and then calls the saved one, so the control's own
    // handling still runs and the typed "x" still arrives.
    TWndMethod saved = Form->Memo->WindowProc;
    Form->Memo->WindowProc = [&](TMessage &m) {
        seen.push_back(m.Msg);
        saved(m);
    };
    QWidget *memo = Focus(Form->Memo);
    QTest::keyClick(memo, Qt::Key_X);
    EXPECT_EQ(Form->Memo->Text(), "x");
    for (UINT msg : {WM_SETFOCUS, CM_ENTER, CN_KEYDOWN, CN_CHAR})
        EXPECT_NE(std::find(seen.begin(), seen.end(), msg), seen.end()) << msg;

    // A handler that swallows CN_CHAR keeps the character from the memo.
    Form->Memo->WindowProc = [&](TMessage &m) {
        // Every message still goes into the log; only CN_CHAR is kept from the saved handler.
        seen.push_back(m.Msg);
        if (m.Msg != CN_CHAR)
            saved(m);
    };
    QTest::keyClick(memo, Qt::Key_Y);
    EXPECT_EQ(Form->Memo->Text(), "x");

    seen.clear();
    // Saved so the rebuilt window's parent, and later the panel's parent, can be compared with it.
    QWidget *parentBefore = W(Form->Memo)->parentWidget();
    Form->Memo->SetSelStart(0);
    Form->Memo->SetSelLength(1);
    // Only the native window goes; the control stays and must carry its text and selection to the
    // next window, which is why a selection is set just before.
    Form->Memo->DestroyHandle();
    EXPECT_FALSE(Form->Memo->HandleAllocated());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), WM_DESTROY), 1);
    // A new window in the same place, with the text carried over.
    QWidget *again = W(Form->Memo);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->parentWidget(), parentBefore);
    EXPECT_TRUE(again->isVisible());
    EXPECT_EQ(Form->Memo->Text(), "x");
    // The selection comes along too.
    EXPECT_EQ(Form->Memo->SelStart(), 0);
    EXPECT_EQ(Form->Memo->SelLength(), 1);

    // Destroying the control while its window exists sends WM_DESTROY through WindowProc too.
    seen.clear();
    // With the handle recreated by the W call above, deleting the control destroys a live window,
    // so exactly one more WM_DESTROY passes through the wrapper.
    delete Form->Memo;
    Form->Memo = nullptr;
    EXPECT_EQ(std::count(seen.begin(), seen.end(), WM_DESTROY), 1);
    // The panel still sits under the same parent widget the memo had; deleting the memo touched
    // only its own window.
    EXPECT_EQ(W(Form->Panel1)->parentWidget(), parentBefore);
}

TEST_F(FormsGui, DestroyingAParentHandleDestroysTheChildrenFirst) {
    std::vector<std::string> order;
    // Each of the three controls gets a wrapper that logs its dynamic type name on WM_DESTROY and
    // then calls the saved handler.
    for (TWinControl *c : std::vector<TWinControl *>{Form->Panel1, Form->CoolBar1, Form->Cmb}) {
        TWndMethod saved = c->WindowProc;
        // `saved` and `c` are captured by value because the loop variables end with each pass;
        // `order` lives for the whole test.
        c->WindowProc = [&order, saved, c](TMessage &m) {
            if (m.Msg == WM_DESTROY)
                order.push_back(c == nullptr ? "" : typeid(*c).name());
            saved(m);
        };
    }
    Form->Cmb->Items().Add("kept");
    Form->Cmb->SetText("typed");
    Form->Cmb->SetSelStart(1);
    Form->Cmb->SetSelLength(3);
    // Panel1 holds CoolBar1, which holds Cmb; destroying the panel's handle takes the nested
    // windows first, so the box comes first in the log and the panel last.
    Form->Panel1->DestroyHandle();
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0], typeid(TComboBox).name());
    EXPECT_EQ(order[2], typeid(TPanel).name());
    EXPECT_FALSE(Form->Cmb->HandleAllocated());
    // Bringing the panel back brings its children back, state included.
    W(Form->Panel1);
    EXPECT_TRUE(Form->Cmb->HandleAllocated());
    EXPECT_EQ(W(Form->Cmb)->parentWidget(), W(Form->CoolBar1));
    EXPECT_EQ(Form->Cmb->Text(), "typed");
    // Start 1 and length 3 in "typed" select "ype", restored along with the text and the list.
    EXPECT_EQ(Form->Cmb->SelText(), "ype");
    ASSERT_EQ(Form->Cmb->Items().Count(), 1);
    EXPECT_EQ(Form->Cmb->Items()[0], "kept");
    // The form goes while the log it writes to is still here.
    order.clear();
    // The rebuilt handles are destroyed again here, so each wrapper logs once more while `order`
    // still exists; Form is then null so TearDown deletes nothing.
    delete Form;
    Form = nullptr;
    EXPECT_EQ(order.size(), 3u);
}

TEST_F(FormsGui, OnEnterEachTimeTheBoxGetsTheFocusAndOnExitWhenItLeaves) {
    // Counters checked after each focus change: enters climb 1, 2, 3 and exits 1, 2, by focus
    // calls and by Tab and Backtab.
    int enters = 0, exits = 0;
    Form->Cmb->OnEnter = [&](TObject *s) {
        EXPECT_EQ(s, Form->Cmb);
        ++enters;
    };
    Form->Cmb->OnExit = [&](TObject *) { ++exits; };
    Focus(Form->Cmb);
    EXPECT_EQ(enters, 1);
    Focus(Form->Btn);
    EXPECT_EQ(exits, 1);
    Focus(Form->Cmb);
    EXPECT_EQ(enters, 2);
    // By the keyboard too.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Tab from the box moves the focus to the button, which counts as leaving the box.
    EXPECT_EQ(exits, 2);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(enters, 3);
    EXPECT_EQ(FindFocusedControl(), Form->Cmb);
}

TEST_F(FormsGui, AutoCompleteThroughRealKeys) {
    Form->Cmb->Items().Add("dir /w");
    Form->Cmb->Items().Add("Dir /s");
    EXPECT_EQ(Form->Cmb->ItemIndex(), -1);
    EXPECT_EQ(Form->Cmb->Text(), "");
    auto *combo = static_cast<QComboBox *>(W(Form->Cmb));
    // No Qt completer and no insert policy: the completion checked below comes from the forms
    // layer, and Enter adds no entry.
    EXPECT_EQ(combo->completer(), nullptr);
    EXPECT_EQ(combo->insertPolicy(), QComboBox::NoInsert);

    QWidget *box = Focus(Form->Cmb);
    // Typing "d" completes to the first entry that matches without regard to case, "dir /w": the
    // caret stays after the typed 1 character and the other 5 are selected.
    QTest::keyClick(box, Qt::Key_D);
    EXPECT_EQ(Form->Cmb->Text(), "dir /w");
    EXPECT_EQ(Form->Cmb->SelStart(), 1);
    EXPECT_EQ(Form->Cmb->SelLength(), 5);
    EXPECT_EQ(Form->Cmb->ItemIndex(), 0);
    QTest::keyClicks(box, "I");
    EXPECT_EQ(Form->Cmb->Text(), "dIr /w");
    EXPECT_EQ(Form->Cmb->SelText(), "r /w");
    // Backspace removes only the selected completion, leaving "dI", which is no entry, so the
    // index goes back to -1.
    QTest::keyClick(box, Qt::Key_Backspace);
    EXPECT_EQ(Form->Cmb->Text(), "dI");
    EXPECT_EQ(Form->Cmb->ItemIndex(), -1);

    // Enter: OnKeyDown sees 13, the carriage return goes to OnKeyPress, and the box neither adds
    // an entry nor changes the text.
    std::vector<int> downs, presses;
    // Plain Return and keypad Enter both reach the handlers as 13.
    Form->Cmb->OnKeyDown = [&](TObject *, WORD &key, TShiftState) { downs.push_back(key); };
    Form->Cmb->OnKeyPress = [&](TObject *, char &key) {
        presses.push_back(key);
        // Setting the key to 0 consumes the carriage return, so the box sees no character to act
        // on.
        if (key == 13)
            key = 0;
    };
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClick(box, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(downs, (std::vector<int>{13, 13}));
    EXPECT_EQ(presses, (std::vector<int>{13, 13}));
    EXPECT_EQ(Form->Cmb->Items().Count(), 2);
    EXPECT_EQ(Form->Cmb->Text(), "dI");
}

TEST_F(FormsGui, PlainEditingWithoutAutoCompleteOrMatch) {
    Form->Cmb->Items().Add("dir /w");
    QWidget *box = Focus(Form->Cmb);
    // Switched off after focusing, to show the setting takes effect on a box that already has the
    // focus.
    Form->Cmb->SetAutoComplete(false);
    QTest::keyClicks(box, "DIR");
    EXPECT_EQ(Form->Cmb->Text(), "DIR");
    EXPECT_EQ(Form->Cmb->SelLength(), 0);
    // Leaving the box does not make it pick the matching entry (with its letter case).
    QTest::keyClick(box, Qt::Key_Return);
    // Return and then moving the focus away leave "DIR" as typed, although "dir /w" starts with
    // the same letters.
    Focus(Form->Btn);
    EXPECT_EQ(Form->Cmb->Text(), "DIR");
    EXPECT_EQ(Form->Cmb->Items().Count(), 1);

    Form->Cmb->SetAutoComplete(true);
    Form->Cmb->SetText("");
    box = Focus(Form->Cmb);
    QTest::keyClicks(box, "zq");
    EXPECT_EQ(Form->Cmb->Text(), "zq");
    // A multi-byte character typed in one piece completes as a whole.
    Form->Cmb->Items().Add("日本語テスト");
    // SetText replaces the text of the edit only; the list entry was added just before and the box
    // is not re-searched until a key comes.
    Form->Cmb->SetText("日本語");
    // Positions are in UTF-8 bytes: "日本語" is 9 bytes, so 9 is its end. Typing テ (3 bytes) puts the
    // caret at 12, and the completion selects the remaining "スト", 6 bytes.
    Form->Cmb->SetSelStart(9);
    TypeChar(box, QStringLiteral("テ"));
    EXPECT_EQ(Form->Cmb->Text(), "日本語テスト");
    EXPECT_EQ(Form->Cmb->SelStart(), 12);
    EXPECT_EQ(Form->Cmb->SelLength(), 6);
}

TEST_F(FormsGui, ListChangesLeaveTheEditedTextAlone) {
    Form->Cmb->SetText("typed");
    Form->Cmb->SetSelStart(2);
    Form->Cmb->Items().Add("first");
    Form->Cmb->Items().Add("first"); // duplicates are kept
    EXPECT_EQ(Form->Cmb->Text(), "typed");
    EXPECT_EQ(Form->Cmb->ItemIndex(), -1);
    EXPECT_EQ(Form->Cmb->Items().Count(), 2);
    // Choosing index 1 copies that entry's text into the edit; the list changes after it leave the
    // edit alone.
    Form->Cmb->SetItemIndex(1);
    EXPECT_EQ(Form->Cmb->Text(), "first");
    Form->Cmb->SetText("other");
    Form->Cmb->Items().Delete(1);
    EXPECT_EQ(Form->Cmb->Text(), "other");
    Form->Cmb->Items().Clear();
    EXPECT_EQ(Form->Cmb->Items().Count(), 0);
    EXPECT_EQ(Form->Cmb->Text(), "other");
    // An index past the end of an empty list raises EStringListError rather than appending.
    EXPECT_THROW(Form->Cmb->Items().Insert(5, "x"), EStringListError);
}

TEST_F(FormsGui, DropDownShowsAtMostEightRows) {
    // Eight is the default before anything is set.
    EXPECT_EQ(Form->Cmb->DropDownCount(), 8);
    for (int i = 0; i < 20; ++i)
        Form->Cmb->Items().Add("command " + std::to_string(i));
    Focus(Form->Cmb);
    Form->Cmb->SetDroppedDown(true);
    ASSERT_TRUE(WaitFor([&] { return Form->Cmb->DroppedDown(); }));
    QAbstractItemView *view = static_cast<QComboBox *>(W(Form->Cmb))->view();
    ASSERT_TRUE(WaitFor([&] { return view->viewport()->height() > 0; }));
    const int rowHeight = view->sizeHintForRow(0);
    ASSERT_GT(rowHeight, 0);
    // Rows are rounded to the nearest whole row: a viewport of 165 pixels with 20-pixel rows gives
    // (165 + 10) / 20 = 8.
    const int rows = (view->viewport()->height() + rowHeight / 2) / rowHeight;
    EXPECT_EQ(rows, 8);
    // Choosing an entry in the list puts its text into the box.
    view->setCurrentIndex(view->model()->index(3, 0));
    QTest::keyClick(view, Qt::Key_Return);
    EXPECT_TRUE(WaitFor([&] { return !Form->Cmb->DroppedDown(); }));
    EXPECT_EQ(Form->Cmb->Text(), "command 3");
    EXPECT_EQ(Form->Cmb->Items().Count(), 20);
}

TEST_F(FormsGui, SelectAllOnlyForAFocusedNonEmptyMemo) {
    // Empty memo focused: disabled, Ctrl+A selects nothing.
    QWidget *memo = Focus(Form->Memo);
    // Update asks the action to recompute its enabled state from the focused control; the menu
    // entry linked to it follows.
    Form->EditSelectAll1->Update();
    EXPECT_FALSE(Form->EditSelectAll1->Enabled());
    EXPECT_FALSE(Form->mnuEditSelectAll->Enabled());

    Form->Memo->SetText("line one\n行二");
    Form->Memo->SetSelStart(3);
    Form->EditSelectAll1->Update();
    EXPECT_TRUE(Form->mnuEditSelectAll->Enabled());
    // With the non-empty memo focused, Ctrl+A selects from byte 0 over all of the text, whatever
    // the caret was at.
    QTest::keyClick(memo, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Form->Memo->SelStart(), 0);
    EXPECT_EQ(Form->Memo->SelLength(), Form->Memo->GetTextLen());

    // In the combo box Ctrl+A is consumed by the menu and changes nothing there.
    Form->Cmb->SetText("abc");
    QWidget *box = Focus(Form->Cmb);
    Form->Cmb->SetSelStart(1);
    // The box keeps its caret at 1 with nothing selected, and the action stays disabled, since the
    // focused control is not the memo.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Form->Cmb->SelStart(), 1);
    EXPECT_EQ(Form->Cmb->SelLength(), 0);
    EXPECT_EQ(Form->Cmb->Text(), "abc");
    EXPECT_FALSE(Form->EditSelectAll1->Enabled());
    EXPECT_FALSE(Form->mnuEditSelectAll->Enabled());
    EXPECT_EQ(Form->mnuEditSelectAll->Caption(), "すべてを選択(&A)");
    EXPECT_EQ(Form->mnuEditSelectAll->ShortCut(), 16449);
}

TEST_F(FormsGui, EditMenuOpeningUpdatesTheGreyedState) {
    Form->Memo->SetText("text");
    Focus(Form->Memo);
    // Greyed by hand, so only the refresh on opening the menu can bring it back.
    Form->EditSelectAll1->SetEnabled(false);
    QMenu *menu = Form->mnuEdit->Native()->menu.get();
    ASSERT_NE(menu, nullptr);
    // Opening the popup runs the update: the focused memo has text, so the action, the entry and
    // its Qt action are enabled again.
    menu->popup(QPoint(0, 0));
    EXPECT_TRUE(Form->mnuEditSelectAll->Enabled());
    EXPECT_TRUE(Form->mnuEditSelectAll->Native()->action->isEnabled());
    menu->close();
}

TEST_F(FormsGui, ShortcutsReachTheirEntriesFromEveryControl) {
    Form->Memo->SetText("keep");
    // The same two shortcuts are sent with each control focused in turn; each pass must bump both
    // counters once.
    for (TWinControl *c : std::vector<TWinControl *>{Form->Memo, Form->Cmb, Form->Btn}) {
        SCOPED_TRACE(typeid(*c).name());
        const int saves = Form->Saves, clears = Form->Clears;
        QWidget *w = Focus(c);
        QTest::keyClick(w, Qt::Key_S, Qt::ControlModifier);
        QTest::keyClick(w, Qt::Key_R, Qt::ControlModifier);
        EXPECT_EQ(Form->Saves, saves + 1);
        EXPECT_EQ(Form->Clears, clears + 1);
    }
    EXPECT_EQ(Form->Memo->Text(), "keep");
    // The entries show their shortcut beside the caption.
    EXPECT_TRUE(Form->mnuSave->Native()->action->text().endsWith(QStringLiteral("\tCtrl+S")));
    // A disabled entry's shortcut does nothing.
    Form->mnuSave->SetEnabled(false);
    QTest::keyClick(Focus(Form->Memo), Qt::Key_S, Qt::ControlModifier);
    // One save per control in the loop gives 3; the disabled entry's Ctrl+S adds none.
    EXPECT_EQ(Form->Saves, 3);
}

TEST_F(FormsGui, OpeningATopLevelMenuRunsItsOnClickBeforeTheEntriesShow) {
    QMenuBar *bar = static_cast<QMainWindow *>(W(Form))->menuBar();
    // The menu bar holds one action per top-level entry: File, Edit and Setting.
    ASSERT_EQ(bar->actions().size(), 3);
    EXPECT_EQ(bar->actions()[2]->text(), QStringLiteral("設定(&S)"));
    Form->Cmb->SetAutoComplete(true);
    QMenu *menu = Form->mnuSetting->Native()->menu.get();
    menu->popup(QPoint(0, 0));
    EXPECT_EQ(Form->SettingOpens, 1);
    EXPECT_TRUE(Form->mnuSettingAuto->Native()->action->isChecked());
    menu->close();
    Form->Cmb->SetAutoComplete(false);
    menu->popup(QPoint(0, 0));
    EXPECT_EQ(Form->SettingOpens, 2);
    EXPECT_FALSE(Form->mnuSettingAuto->Checked());
    menu->close();
    // Choosing a checked entry does not flip its mark by itself.
    Form->mnuSettingAuto->SetChecked(true);
    // Triggering the Qt action runs the entry's handling, and the check mark is expected to stay
    // as SetChecked left it.
    Form->mnuSettingAuto->Native()->action->trigger();
    EXPECT_TRUE(Form->mnuSettingAuto->Native()->action->isChecked());
}

TEST_F(FormsGui, MemoTextInBytesWithJapaneseText) {
    TMemo *m = Form->Memo;
    m->SetText("");
    EXPECT_TRUE(m->IsEmpty());
    EXPECT_FALSE(m->EndsWithLineBreak());
    m->AppendText("日本語");
    EXPECT_FALSE(m->EndsWithLineBreak());
    m->AppendText("\nabc\n");
    EXPECT_TRUE(m->EndsWithLineBreak());
    EXPECT_EQ(m->Text(), "日本語\nabc\n");
    // Lengths are bytes: "日本語" is 9 bytes in UTF-8, then "\n", "abc" and "\n": 9 + 1 + 3 + 1 = 14.
    EXPECT_EQ(m->GetTextLen(), 9 + 1 + 3 + 1);
    // The caret is after the appended text.
    EXPECT_EQ(m->SelStart(), 14);
    // Byte 3 is the end of 日; 9 bytes from there cover 本語 (6), the line break (1) and "ab" (2).
    m->SetSelStart(3);
    m->SetSelLength(9);
    EXPECT_EQ(m->SelText(), "本語\nab");
    EXPECT_EQ(m->SelStart(), 3);
    EXPECT_EQ(m->SelLength(), 9);
    // A byte position inside a character falls back to the character's start.
    m->SetSelStart(4);
    // Byte 4 lies inside 本 (bytes 3 to 5), so the start goes back to 3.
    EXPECT_EQ(m->SelStart(), 3);
    m->SelectAll();
    EXPECT_EQ(m->SelLength(), 14);
    m->Clear();
    EXPECT_EQ(m->GetTextLen(), 0);
}

// Byte strings that are not (all) valid UTF-8, and valid ones Qt's own conversion would change.
const std::pair<const char *, std::string> kByteCases[] = {
    {"Shift_JIS", "dir \x93\xfa\x96\x7b\x8c\xea"},
    {"stray bytes", "\xff\xfe\x80"},
    {"every high byte",
     [] {
         // Builds the 128 bytes 0x80 through 0xFF in order, none of which is valid UTF-8 on its
         // own.
         std::string s;
         for (int b = 0x80; b <= 0xFF; ++b)
             s += static_cast<char>(b);
         return s;
     }()},
    {"a surrogate encoded in UTF-8", "a\xed\xa0\x80z"},
    {"an escape's own UTF-8 form", "\xed\xb2\x80"},
    {"overlong slash", "\xc0\xaf"},
    {"cut four-byte sequence", "x\xf0\x9f\x98"},
    {"above U+10FFFF", "\xf4\x90\x80\x80"},
    {"valid mixed with invalid", "日本\xff語😀\x80"},
    {"a byte-order mark at the start", "\xef\xbb\xbf\xef\xbb\xbf"
                                       "dir"},
    {"a pair whose low half is in the escape range", "\xf0\x90\x82\x80\xc3"},
};

// A QString of the given UTF-16 code units (lone surrogates included, which literals cannot hold).
QString Units(std::initializer_list<char16_t> units) {
    // Each value is appended as one QChar, so lone surrogates are kept as they are.
    QString s;
    for (char16_t u : units)
        s += QChar(u);
    return s;
}

TEST_F(FormsGui, ACrLfAppendedInTwoPiecesIsOneLineBreak) {
    struct TCase {
        const char *Name;
        std::vector<std::pair<std::string, std::string>> Appends; // text and tail
        bool ClearAfterFirst;
        std::string Text;
    };
    // In the first case "a\r" ends with a CR that is held back; the next piece starts with "\n",
    // and the two become one line break, giving "a\nb\n".
    const TCase cases[] = {
        {"CR, then LF and more", {{"a\r", ""}, {"\nb\n", ""}}, false, "a\nb\n"},
        {"CR as the tail, LF next", {{"a", "\r"}, {"\nb", ""}}, false, "a\nb"},
        {"CR, an empty piece, LF in the tail", {{"a\r", ""}, {"", "\nb"}}, false, "a\nb"},
        {"the LF that ends a CR LF does not take the next one",
         {{"a\r", ""}, {"\n", ""}, {"\n", ""}},
         false,
         "a\n\n"},
        {"a whole CR LF in one piece", {{"a\r\n", ""}, {"\nb", ""}}, false, "a\n\nb"},
        {"a new text forgets the CR", {{"a\r", ""}, {"\nb", ""}}, true, "\nb"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TMemo *m = Form->Memo;
        // Each case starts from an empty memo, so no CR from an earlier case carries over.
        m->SetText("");
        bool first = true;
        for (const auto &[text, tail] : c.Appends) {
            m->AppendText(text, tail);
            // std::exchange returns the old flag and sets it false, so Clear runs only after the
            // first append, and only in the case that asks for it.
            if (std::exchange(first, false) && c.ClearAfterFirst)
                m->Clear();
        }
        EXPECT_EQ(m->Text(), c.Text);
    }
}

// Qt draws the whole line of a text field at every blink of its caret: with a long line in the
// command box, the caret holds still and a window left alone paints nothing.
TEST_F(FormsGui, ALongLineInTheBoxLeavesTheIdleWindowStill) {
    // An event filter that counts Paint events on the watched widget and returns false, so
    // painting still happens.
    class TPaints : public QObject {
    public:
        int Count = 0;
        bool eventFilter(QObject *, QEvent *e) override {
            Count += e->type() == QEvent::Paint;
            return false;
        }
    } paints;
    QWidget *edit = Focus(Form->Cmb);
    edit->installEventFilter(&paints);
    // The blink period sets the waiting time; a zero period would make the wait empty, hence the
    // assertion.
    const int blink = QGuiApplication::styleHints()->cursorFlashTime();
    ASSERT_GT(blink, 0);
    for (const int length : {10, 100000, 10}) {
        SCOPED_TRACE(length);
        // Texts of 10, 100000 and 10 characters: short, long, then short again, to show the
        // caret's blinking comes back once the line is short.
        Form->Cmb->SetText(std::string(static_cast<std::size_t>(length), 'a'));
        QCoreApplication::processEvents();
        // Counting starts after the events from SetText have been processed, so only idle painting
        // is counted.
        paints.Count = 0;
        // Three blinks' time, the window left alone.
        QTest::qWait(3 * blink);
        // 4096 is only the threshold this test uses between the short and the long cases.
        if (length > 4096)
            EXPECT_EQ(paints.Count, 0);
        else
            EXPECT_GT(paints.Count, 0);
    }
    edit->removeEventFilter(&paints);
}

TEST(TextBoundary, BytesRoundTripThroughQString) {
    for (const auto &[name, bytes] : kByteCases) {
        SCOPED_TRACE(name);
        // Each case goes bytes to QString to bytes and must come back unchanged.
        const QString q = qtb::ToQ(bytes);
        EXPECT_EQ(qtb::FromQ(q), bytes);
        // The UTF-8 length of the QString equals the byte count, so each invalid byte counts as
        // the one byte it came from.
        EXPECT_EQ(qtb::Utf8Length(q), static_cast<int>(bytes.size()));
        // The byte length maps to the QString's length, the position just past the last code unit.
        EXPECT_EQ(qtb::PosFromBytes(q, static_cast<int>(bytes.size())), q.size());
    }
    // Each invalid byte is one code unit of its own, and valid text stays what Qt makes of it.
    EXPECT_EQ(qtb::ToQ("\xff\xfe\x80"), Units({0xDCFF, 0xDCFE, 0xDC80}));
    EXPECT_EQ(qtb::ToQ("日本語😀"), QString::fromUtf8("日本語😀"));
    // A lone surrogate that no byte gave (typed or pasted) goes out as U+FFFD.
    EXPECT_EQ(qtb::FromQ(Units({'a', 0xD800, 'b', 0xDC10})), "a\xef\xbf\xbd"
                                                             "b\xef\xbf\xbd");
    // 'a' is 1 byte, the lone surrogate goes out as U+FFFD in 3 bytes, and 'b' is 1: 5 bytes.
    EXPECT_EQ(qtb::Utf8Length(Units({'a', 0xD800, 'b'})), 5);
}

TEST(TextBoundary, LargeTextRoundTrips) {
    // The line is repeated until the text passes 4 MiB.
    std::string valid;
    while (valid.size() < 4 * 1024 * 1024)
        valid += "line 日本語 😀 text\n";
    std::string invalid = valid;
    // Every 4099th byte from 0 on is overwritten with 0xFF, which breaks characters at places that
    // do not follow the repeat of the line.
    for (std::size_t i = 0; i < invalid.size(); i += 4099)
        invalid[i] = '\xff';
    for (const std::string *text : {&valid, &invalid}) {
        const QString q = qtb::ToQ(*text);
        // EXPECT_TRUE on the comparison keeps a failure from printing both multi-megabyte strings,
        // as EXPECT_EQ would.
        EXPECT_TRUE(qtb::FromQ(q) == *text);
    }
}

TEST_F(FormsGui, BytesThatAreNotUtf8TravelThroughTheWidgets) {
    for (const auto &[name, bytes] : kByteCases) {
        SCOPED_TRACE(name);
        // Cleared first so the list holds just this case's entry at index 0.
        Form->Cmb->Items().Clear();
        Form->Cmb->Items().Add(bytes);
        EXPECT_EQ(Form->Cmb->Items()[0], bytes);
        Form->Cmb->SetText(bytes);
        EXPECT_EQ(Form->Cmb->Text(), bytes);
        Form->Cmb->SetSelStart(0);
        Form->Cmb->SetSelLength(static_cast<int>(bytes.size()));
        EXPECT_EQ(Form->Cmb->SelText(), bytes);

        Form->Memo->SetText("");
        Form->Memo->AppendText(bytes + "\n" + bytes);
        EXPECT_EQ(Form->Memo->Text(), bytes + "\n" + bytes);
        // Two copies and the line break between them: 2 * size + 1 bytes.
        EXPECT_EQ(Form->Memo->GetTextLen(), static_cast<int>(2 * bytes.size() + 1));
        // Selecting the second copy by byte offsets must give its bytes back exactly.
        Form->Memo->SetSelStart(static_cast<int>(bytes.size() + 1));
        Form->Memo->SetSelLength(static_cast<int>(bytes.size()));
        EXPECT_EQ(Form->Memo->SelText(), bytes);
    }
    // Taken apart and rebuilt: the native window goes and comes back with the same bytes.
    Form->Cmb->DestroyHandle();
    // The last pass left the last case's bytes as the only entry; after the handle is destroyed
    // the entry still reads back as those bytes.
    EXPECT_EQ(Form->Cmb->Items()[0], kByteCases[std::size(kByteCases) - 1].second);
}

TEST_F(FormsGui, MemoWordWrapAndScrollBars) {
    auto *view = static_cast<ScintillaEditBase *>(W(Form->Memo));
    // Sends a message straight to the editing widget and returns its answer, to read settings the
    // forms layer made.
    const auto ask = [view](unsigned message, uptr_t w = 0) { return view->send(message, w, 0); };
    Form->Memo->SetText(AnsiString(500, 'x'));
    Form->Memo->SetWordWrap(true);
    Form->Memo->SetScrollBars(ssVertical);
    EXPECT_EQ(ask(SCI_GETWRAPMODE), SC_WRAP_WORD);
    EXPECT_EQ(ask(SCI_GETVSCROLLBAR), 1);
    EXPECT_EQ(ask(SCI_GETHSCROLLBAR), 0);
    // Wrapped to the view's width: the long line takes several lines on screen.
    EXPECT_TRUE(WaitFor([&] { return ask(SCI_WRAPCOUNT, 0) > 1; }));
    Form->Memo->SetWordWrap(false);
    Form->Memo->SetScrollBars(ssBoth);
    EXPECT_EQ(ask(SCI_GETWRAPMODE), SC_WRAP_NONE);
    EXPECT_EQ(ask(SCI_GETHSCROLLBAR), 1);
    EXPECT_TRUE(WaitFor([&] { return ask(SCI_WRAPCOUNT, 0) == 1; }));
    // Wrapping is display only.
    EXPECT_EQ(Form->Memo->Text(), AnsiString(500, 'x'));
    // Enter inserts a line break.
    QWidget *w = Focus(Form->Memo);
    Form->Memo->SetText("ab");
    Form->Memo->SetSelStart(1);
    // With the caret at 1 in "ab", Return splits the line and gives "a\nb".
    QTest::keyClick(w, Qt::Key_Return);
    EXPECT_EQ(Form->Memo->Text(), "a\nb");
    // Tab moves the focus on and leaves the text alone.
    QTest::keyClick(w, Qt::Key_Tab);
    EXPECT_TRUE(WaitFor([&] { return !Form->Memo->Focused(); }));
    EXPECT_EQ(Form->Memo->Text(), "a\nb");
}

TEST_F(FormsGui, ALargeTextClearedLeavesTheViewAsItWasSet) {
    // A large text goes with its document (a new one takes its place at once); the view keeps
    // its font, its code page, its wrapping and its editing, whether cleared or given a text of
    // its own.
    auto *view = static_cast<ScintillaEditBase *>(W(Form->Memo));
    const auto ask = [view](unsigned message, uptr_t w = 0) { return view->send(message, w, 0); };
    // Reads the default style's face and fractional size as one string, so one comparison covers
    // both.
    const auto font = [view] {
        char face[256] = {};
        view->send(SCI_STYLEGETFONT, STYLE_DEFAULT, reinterpret_cast<sptr_t>(face));
        return std::string(face) + "/" +
               std::to_string(view->send(SCI_STYLEGETSIZEFRACTIONAL, 0, 0));
    };
    Form->Memo->SetWordWrap(true);
    const std::string fontBefore = font();
    // The undo-collection setting before any large text, compared after each replacement.
    const sptr_t undo = ask(SCI_GETUNDOCOLLECTION);
    AnsiString large;
    while (large.size() < 300000)
        large += "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef\n";
    // Run once with an empty text and once with "after", so clearing and setting a text are both
    // checked.
    for (const AnsiString &then : {AnsiString(), AnsiString("after")}) {
        SCOPED_TRACE(then);
        Form->Memo->AppendText(large);
        const sptr_t before = ask(SCI_GETDOCPOINTER);
        Form->Memo->SetText(then);
        // A different document pointer shows SetText replaced the document rather than emptying
        // the old one.
        ASSERT_NE(ask(SCI_GETDOCPOINTER), before);
        EXPECT_EQ(Form->Memo->Text(), then);
        EXPECT_EQ(font(), fontBefore);
        EXPECT_EQ(ask(SCI_GETUNDOCOLLECTION), undo);
        EXPECT_EQ(ask(SCI_GETCODEPAGE), SC_CP_UTF8);
        EXPECT_EQ(ask(SCI_GETEOLMODE), SC_EOL_LF);
        // A long line still wraps to the view's width.
        Form->Memo->AppendText(AnsiString(5000, 'x'));
        // The 5000-character line is the last one; line indexes count from 0.
        const sptr_t last = ask(SCI_GETLINECOUNT) - 1;
        EXPECT_TRUE(WaitFor([&] { return ask(SCI_WRAPCOUNT, static_cast<uptr_t>(last)) > 1; }));
        // And it takes keys as before.
        QWidget *w = Focus(Form->Memo);
        Form->Memo->SetText("ab");
        Form->Memo->SetSelStart(1);
        QTest::keyClick(w, Qt::Key_Return);
        EXPECT_EQ(Form->Memo->Text(), "a\nb");
        Form->Memo->SetText("");
    }
}

TEST_F(FormsGui, ButtonClicksOnEnterAndSpace) {
    int clicks = 0;
    Form->Btn->OnClick = [&](TObject *) { ++clicks; };
    QWidget *b = Focus(Form->Btn);
    // Return and Space each click the focused button once, and Click from code counts as well.
    QTest::keyClick(b, Qt::Key_Return);
    EXPECT_EQ(clicks, 1);
    QTest::keyClick(b, Qt::Key_Space);
    EXPECT_EQ(clicks, 2);
    Form->Btn->Click();
    EXPECT_EQ(clicks, 3);
}

TEST_F(FormsGui, DragsGoToTheComboBoxWidgetNotItsLineEdit) {
    auto *combo = static_cast<QComboBox *>(W(Form->Cmb));
    EXPECT_EQ(static_cast<QWidget *>(Form->Cmb->Handle()), combo);
    // Drops are refused by the inner line edit, so they reach the QComboBox widget that is the
    // control's handle.
    EXPECT_FALSE(combo->lineEdit()->acceptDrops());
}

struct ErrorCase {
    const char *message;
    const char *shown;
};

// The error display is expected to use the stop icon, an OK button only, the application title,
// and the message with a full stop added unless it ends with "." or ","; an empty message stays
// empty.
TEST(ErrorDisplay, StopIconOkButtonTitleAndTextRule) {
    // The title is restored after the loop so later tests see the one they had.
    const AnsiString oldTitle = Application->Title();
    Application->SetTitle("Quellun");
    const ErrorCase cases[] = {
        {"ファイルが見つかりません", "ファイルが見つかりません."},
        {"ends with a dot.", "ends with a dot."},
        {"abc", "abc."},
        {"comma,", "comma,"},
        {"", ""},
    };
    for (const ErrorCase &c : cases) {
        SCOPED_TRACE(c.message);
        TShownBox shown;
        // The watcher must exist before HandleException, which blocks until the box is closed.
        std::unique_ptr<TModalWatcher<QMessageBox>> watch(CaptureBox(shown));
        Application->HandleException(Exception(c.message));
        EXPECT_EQ(watch->Seen, 1);
        EXPECT_EQ(shown.Icon, QMessageBox::Critical);
        EXPECT_EQ(shown.Buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        EXPECT_EQ(shown.Title, QStringLiteral("Quellun"));
        EXPECT_EQ(shown.Text, QString::fromUtf8(c.shown));
    }
    Application->SetTitle(oldTitle);
}

TEST_F(FormsGui, FailingCloseQueryKeepsTheWindowOpen) {
    // Every close request raises EInOutError with code 5.
    Form->OnCloseQuery = [](TObject *, bool &) { throw EInOutError(5); };
    // Close() itself lets the failure through to its caller.
    EXPECT_THROW(Form->Close(), EInOutError);
    EXPECT_TRUE(W(Form)->isVisible());
    // The close box: the failure is shown and the window stays.
    TShownBox shown;
    std::unique_ptr<TModalWatcher<QMessageBox>> watch(CaptureBox(shown));
    // Closing the Qt window is the close-box path: the form's handling catches the exception,
    // shows it in a box, and refuses the close.
    W(Form)->close();
    EXPECT_EQ(watch->Seen, 1);
    // The text expected for EInOutError(5), with the full stop the display adds.
    EXPECT_EQ(shown.Text, QStringLiteral("ファイルへのアクセスが拒否されました."));
    EXPECT_TRUE(W(Form)->isVisible());
    EXPECT_TRUE(Form->Visible());

    int asked = 0;
    Form->OnCloseQuery = [&](TObject *, bool &canClose) {
        ++asked;
        // The first question is refused (1 > 1 is false) and the second allowed, so the first
        // close leaves the window up and the second hides it.
        canClose = asked > 1;
    };
    W(Form)->close();
    EXPECT_TRUE(W(Form)->isVisible());
    W(Form)->close();
    EXPECT_FALSE(W(Form)->isVisible());
    EXPECT_EQ(asked, 2);
}

// Records the order of loading and creation.
class TLoadProbe : public TComponent {
public:
    TLoadProbe(TComponent *owner, std::string name, std::vector<std::string> &log)
        : TComponent(owner), FLog(log), FName(std::move(name)) {
        // Logs whether the owner chain was loading when this probe was made; a probe owned by
        // another probe also reports loading.
        FLog.push_back(FName + (ComponentState() & csLoading ? " created loading" : " created"));
    }
    // Logs after the base Loaded has run.
    void Loaded() override {
        TComponent::Loaded();
        FLog.push_back("loaded " + FName);
    }
    std::vector<std::string> &FLog;
    std::string FName;
};

class TLoadForm : public TForm {
public:
    TLoadForm(TComponent *owner, std::vector<std::string> &log) : TForm(owner), FLog(log) {
        auto *a = new TLoadProbe(this, "a", log);
        new TLoadProbe(a, "a.inner", log);
        new TLoadProbe(this, "b", log);
        // OnCreate logs and throws, to show that its failure is shown in a box rather than
        // escaping AfterConstruction.
        OnCreate = [this](TObject *) {
            FLog.push_back("create");
            throw Exception("作成に失敗");
        };
    }
    void Loaded() override {
        TForm::Loaded();
        FLog.push_back("loaded form");
    }
    std::vector<std::string> &FLog;
};

TEST(FormBuilding, LoadedInCreationOrderThenOnCreateWhoseFailureIsShown) {
    std::vector<std::string> log;
    TLoadForm form(nullptr, log);
    // Until AfterConstruction, the form is still loading.
    EXPECT_TRUE(form.ComponentState() & csLoading);
    TShownBox shown;
    std::unique_ptr<TModalWatcher<QMessageBox>> watch(CaptureBox(shown));
    // The log shows every component created while loading, then Loaded in creation order (the
    // owned a.inner right after a), the form's own Loaded, and OnCreate last.
    form.AfterConstruction();
    EXPECT_EQ(log, (std::vector<std::string>{"a created loading", "a.inner created loading",
                                             "b created loading", "loaded a", "loaded a.inner",
                                             "loaded b", "loaded form", "create"}));
    EXPECT_FALSE(form.ComponentState() & csLoading);
    // The message of the exception thrown in OnCreate, with the full stop the error display adds.
    EXPECT_EQ(shown.Text, QStringLiteral("作成に失敗."));
}

class TRunForm : public TTestForm {
public:
    TRunForm(TComponent *owner) : TTestForm(owner) {
        // Runs when the form is shown: counts the showing, focuses the box, and queues the exit so
        // it happens once the loop is running.
        OnShow = [this](TObject *) {
            ++Shows;
            Cmb->SetFocus();
            // Close from the loop, as the user would.
            QTimer::singleShot(0, [this] { mnuExit->Click(); });
        };
    }
    // A static counter, so the destruction can be seen after Run has deleted the form.
    ~TRunForm() override { ++Destroyed; }
    int Shows = 0;
    static inline int Destroyed = 0;
};

TEST(ApplicationRun, MainFormShowsRunsAndClosingEndsTheLoop) {
    TApplication app;
    // Constructing a TApplication makes the global Application point at it.
    EXPECT_EQ(Application, &app);
    int argc = 1;
    char name[] = "forms_gui_test";
    char *argv[] = {name, nullptr};
    app.Initialize(argc, argv);
    TRunForm *form = nullptr;
    int shows = -1;
    TRunForm::Destroyed = 0;
    // CreateForm makes the form, stores it in `form`, and makes the first one the main form.
    app.CreateForm(form);
    ASSERT_EQ(app.MainForm(), form);
    // Copies the show count at the moment of closing, to prove OnShow ran exactly once before the
    // close.
    form->OnCloseQuery = [&](TObject *, bool &) { shows = form->Shows; };
    app.Run();
    EXPECT_TRUE(app.Terminated());
    EXPECT_EQ(shows, 1);
    EXPECT_EQ(TRunForm::Destroyed, 1);
    // After Run the main form is gone, and its destructor ran once.
    EXPECT_EQ(app.MainForm(), nullptr);
}

TEST(ApplicationRun, AProgramLeavingMainWithoutRunEndsCleanly) {
    // Its application object is destroyed after Qt's global objects; the window must not be.
    FILE *probe = ::popen("QT_QPA_PLATFORM=offscreen " TEARDOWN_PROBE " 2>/dev/null", "r");
    ASSERT_NE(probe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, probe))
        output += buffer;
    // pclose gives a wait status: the probe must exit normally with 0, and a death by signal is
    // reported with the signal's number.
    const int status = ::pclose(probe);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status))
                                : "status " + std::to_string(status));
    EXPECT_EQ(output, "main left without Run\n");
}

TEST(ApplicationRun, ProcessMessagesReturnsWithoutWaitingAndMayNest) {
    int ran = 0;
    QTimer::singleShot(0, [&] {
        ++ran;
        // Calls ProcessMessages from inside a timer that ProcessMessages is already running; the
        // nested call must return.
        Application->ProcessMessages(); // nested
    });
    EXPECT_TRUE(WaitFor([&] {
        Application->ProcessMessages();
        return ran == 1;
    }));
    // With the queue empty, the call returns without blocking.
    Application->ProcessMessages(); // nothing waiting: returns at once
    EXPECT_EQ(ran, 1);
}

// An application of its own whose main form is a shown test form, for the termination signals.
class TSignalApp {
public:
    // argc and argv are locals, so whatever Initialize keeps from them must not outlive this
    // constructor.
    TSignalApp() {
        int argc = 1;
        char name[] = "forms_gui_test";
        char *argv[] = {name, nullptr};
        App.Initialize(argc, argv);
        // CreateForm makes the test form the main form of this application, which is what the
        // termination signals close.
        App.CreateForm(Form);
        Form->Show();
    }
    TApplication App;
    TTestForm *Form = nullptr;
};

// The message boxes on the screen.
int VisibleBoxes() {
    // Counts top-level message boxes that are shown; hidden ones are not counted.
    int n = 0;
    for (QWidget *w : QApplication::topLevelWidgets())
        if (qobject_cast<QMessageBox *>(w) && w->isVisible())
            ++n;
    return n;
}

TEST(TerminationSignals, EachClosesTheMainFormAsItsCloseBoxDoes) {
    // Each signal gets its own application and form, destroyed at the end of the pass.
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        SCOPED_TRACE(sig);
        TSignalApp s;
        int asked = 0;
        s.Form->OnCloseQuery = [&](TObject *, bool &) { ++asked; };
        // raise returns 0 when the signal was sent; the handler only queues a request, and the
        // event loop run by WaitFor carries it out.
        ASSERT_EQ(::raise(sig), 0);
        EXPECT_TRUE(WaitFor([&] { return !W(s.Form)->isVisible(); }));
        // One close request gives exactly one OnCloseQuery, as the close box would.
        EXPECT_EQ(asked, 1);
        EXPECT_TRUE(s.App.Terminated());
    }
}

TEST(TerminationSignals, RepeatedRequestsWhileACloseIsRefusedShowOneBox) {
    TSignalApp s;
    int asked = 0;
    s.Form->OnCloseQuery = [&](TObject *, bool &) {
        ++asked;
        throw EInOutError(5);
    };
    // While the first refusal's error is on the screen, two more requests come. A box beyond
    // the first is counted and closed at once; the first is closed when they have been heard.
    int most = 0;
    bool heard = false;
    QTimer raiser, closer;
    // Waits until the first refusal's box is shown, then sends two more SIGTERMs, processes events
    // twice so they are read, and marks them heard so this runs once.
    QObject::connect(&raiser, &QTimer::timeout, [&] {
        if (heard || VisibleBoxes() == 0)
            return;
        ::raise(SIGTERM);
        ::raise(SIGTERM);
        // The bytes are in the pipe already: one pass of the event loop reads them.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        heard = true;
    });
    // Closes any second box at once, and the first only after the extra requests were heard;
    // `most` records the highest number of boxes seen together.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        const int shown = VisibleBoxes();
        most = std::max(most, shown);
        if (shown > 1 || (shown == 1 && heard))
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget()))
                box->button(QMessageBox::Ok)->click();
    });
    raiser.start(10);
    closer.start(10);
    // The first request; OnCloseQuery throws, so its error box appears and the timers take over.
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(WaitFor([&] { return heard && VisibleBoxes() == 0; }));
    // `most` of 1 and one question mean the requests that came while the box was up showed no
    // second box and asked nothing more.
    EXPECT_EQ(most, 1);
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(W(s.Form)->isVisible());

    // With the error gone, the next request is heard again.
    s.Form->OnCloseQuery = [&](TObject *, bool &) { ++asked; };
    // With the box gone and OnCloseQuery now allowing the close, a new SIGTERM closes the window.
    ASSERT_EQ(::raise(SIGTERM), 0);
    EXPECT_TRUE(WaitFor([&] { return !W(s.Form)->isVisible(); }));
    EXPECT_EQ(asked, 2);
}

TEST(TerminationSignals, TheHandlerKeepsErrno) {
    TSignalApp s;
    int asked = 0;
    s.Form->OnCloseQuery = [&](TObject *, bool &canClose) {
        ++asked;
        canClose = false;
    };
    // More requests than the wake-up pipe holds, so that the handler's own write fails too.
    int changed = 0;
    // errno is set before each raise and counted if it differs afterwards; the handler must leave
    // it as it found it on every call.
    for (int i = 0; i < 70000; ++i) {
        errno = EDOM;
        ::raise(SIGTERM);
        changed += errno != EDOM;
    }
    EXPECT_EQ(changed, 0);
    // All of them are one request to the window.
    EXPECT_TRUE(WaitFor([&] { return asked > 0; }));
    // One more pass of the event loop to take any request still waiting; the count must stay 1.
    QCoreApplication::processEvents();
    EXPECT_EQ(asked, 1);
}

TEST(Translation, QtsOwnDialogsSpeakJapanese) {
    // Whatever the locale the tests run in.
    TSaveDialog dlg(nullptr);
    QString title;
    QStringList buttons;
    // Reads the save dialog's title and button texts, then rejects it so Execute returns false.
    TModalWatcher<QFileDialog> look([&](QFileDialog *d) {
        title = d->windowTitle();
        for (QAbstractButton *b : d->findChild<QDialogButtonBox *>()->buttons())
            buttons << b->text();
        d->reject();
    });
    // Execute blocks until the watcher rejects the dialog.
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(title, QStringLiteral("名前を付けて保存"));
    EXPECT_TRUE(buttons.contains(QStringLiteral("保存(&S)"))) << buttons.join(' ').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("キャンセル"))) << buttons.join(' ').toStdString();

    QStringList boxButtons;
    TModalWatcher<QMessageBox> answer([&](QMessageBox *box) {
        for (QAbstractButton *b : box->buttons())
            boxButtons << b->text();
        // Clicking No must make MessageBox return IDNO.
        box->button(QMessageBox::No)->click();
    });
    EXPECT_EQ(Application->MessageBox("x", "Quellun", MB_YESNOCANCEL), IDNO);
    QStringList expected{QStringLiteral("はい(&Y)"), QStringLiteral("いいえ(&N)"),
                         QStringLiteral("キャンセル")};
    // Both lists are sorted so the comparison does not depend on the order the style lays the
    // buttons out in.
    boxButtons.sort();
    expected.sort();
    EXPECT_EQ(boxButtons, expected);
}

TEST(SaveDialog, DrivenOffscreenReturnsPathAndFilterIndex) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TSaveDialog dlg(nullptr);
    // The filter holds description and pattern pairs separated by "|"; the dialog offers the
    // descriptions, as `offered` shows.
    dlg.SetFilter("ﾃｷｽﾄ(*.txt)|*.txt|全てのファイル(*.*)|*.*");
    dlg.SetInitialDir(dir.path().toStdString());
    const QString target = dir.filePath(QStringLiteral("result"));
    QStringList offered;
    TModalWatcher<QFileDialog> accept([&](QFileDialog *d) {
        offered = d->nameFilters();
        EXPECT_EQ(QDir(d->directory()).absolutePath(), QDir(dir.path()).absolutePath());
        // The dialog is expected to be set not to ask before overwriting a file.
        EXPECT_TRUE(d->testOption(QFileDialog::DontConfirmOverwrite));
        // The second filter offered is chosen, which the dialog reports as FilterIndex 2: the
        // index counts from 1.
        d->selectNameFilter(offered.value(1));
        d->selectFile(target);
        // Accepts through the meta-object system by slot name, as a click on Save would.
        QMetaObject::invokeMethod(d, "accept");
    });
    ASSERT_TRUE(dlg.Execute());
    EXPECT_EQ(offered,
              (QStringList{QStringLiteral("ﾃｷｽﾄ(*.txt)"), QStringLiteral("全てのファイル(*.*)")}));
    EXPECT_EQ(dlg.FileName(), target.toStdString());
    EXPECT_EQ(dlg.FilterIndex(), 2);

    // A cancelled run returns false and leaves the file name and filter index from the last
    // accepted run.
    TModalWatcher<QFileDialog> cancel([](QFileDialog *d) { d->reject(); });
    EXPECT_FALSE(dlg.Execute());
    EXPECT_EQ(dlg.FileName(), target.toStdString());
    EXPECT_EQ(dlg.FilterIndex(), 2);
}

} // namespace
