// What lets the window answer while work goes on, through real Qt widgets offscreen: the wait for
// handles that turns the event loop, a repaint that happens at once, the memo's appending of a
// large text in slices, and the combo box's list taken in one step and completed through its
// look-up.
#include "forms/Forms.h"
#include "forms/StdCtrls.h"

#include <QApplication>
#include <QComboBox>
#include <QListView>
#include <QPlainTextEdit>
#include <QTimer>

#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace {

QWidget *W(TWinControl *c) {
    return static_cast<QWidget *>(c->Handle());
}

bool Readable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

struct TPipeFds {
    int Read = -1, Write = -1;
    TPipeFds() {
        int fds[2];
        if (::pipe(fds) == 0) {
            Read = fds[0];
            Write = fds[1];
        }
    }
    ~TPipeFds() {
        ::close(Read);
        ::close(Write);
    }
    void Put() const { EXPECT_EQ(::write(Write, "x", 1), 1); }
};

class TSmallForm : public TForm {
public:
    TSmallForm() : TForm(nullptr) {
        Memo = new TMemo(this);
        Memo->SetParent(this);
        Memo->SetBounds(0, 40, 400, 200);
        Memo->SetWordWrap(false);
        Box = new TComboBox(this);
        Box->SetParent(this);
        Box->SetBounds(0, 0, 300, 20);
        SetBounds(10, 10, 420, 260);
    }
    TMemo *Memo;
    TComboBox *Box;
};

class WaitAndAppend : public ::testing::Test {
protected:
    void SetUp() override {
        Form = new TSmallForm;
        Form->AfterConstruction();
        Form->Show();
        QCoreApplication::processEvents();
    }
    void TearDown() override { delete Form; }
    TSmallForm *Form = nullptr;
};

TEST(EventWait, ReturnsWhenAHandleIsReadyAndHandlesEventsMeanwhile) {
    TPipeFds pipe;
    int ticks = 0;
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
    tick.start(1);
    // The handle becomes ready only after the window's events have been handled for a while.
    QTimer::singleShot(100, [&] { pipe.Put(); });
    Application->WaitForHandles({pipe.Read}, 60000);
    EXPECT_TRUE(Readable(pipe.Read));
    EXPECT_GT(ticks, 0);
}

TEST(EventWait, ReturnsAtTheTimeoutWhenNothingIsReady) {
    TPipeFds pipe;
    Application->WaitForHandles({pipe.Read}, 30);
    EXPECT_FALSE(Readable(pipe.Read));
}

TEST(EventWait, AWaitStartedFromTheEventsOfAnotherEndsFirstAndBothReturn) {
    // The outer handle is ready while the inner wait goes on: the inner one is not woken by it
    // for ever (it would never return if the outer one's readiness kept ending its turns), and
    // the outer one returns once the inner one has.
    TPipeFds outer, inner;
    std::vector<std::string> events;
    QTimer::singleShot(20, [&] {
        events.push_back("inner start");
        QTimer::singleShot(20, [&] { outer.Put(); });
        QTimer::singleShot(150, [&] { inner.Put(); });
        Application->WaitForHandles({inner.Read}, 60000);
        events.push_back(Readable(inner.Read) ? "inner ready" : "inner timed out");
    });
    Application->WaitForHandles({outer.Read}, 60000);
    events.push_back(Readable(outer.Read) ? "outer ready" : "outer timed out");
    EXPECT_EQ(events, (std::vector<std::string>{"inner start", "inner ready", "outer ready"}));
}

TEST_F(WaitAndAppend, RepaintPaintsBeforeItReturns) {
    QWidget *viewport = static_cast<QPlainTextEdit *>(W(Form->Memo))->viewport();
    struct TCounter : QObject {
        int Paints = 0;
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::Paint)
                ++Paints;
            return false;
        }
    } counter;
    viewport->installEventFilter(&counter);
    Form->Memo->AppendText("typed line", "\n");
    Form->Memo->Repaint();
    EXPECT_GT(counter.Paints, 0);
    viewport->removeEventFilter(&counter);
}

AnsiString Lines(int count, const AnsiString &line) {
    AnsiString text;
    for (int i = 0; i < count; ++i)
        text += std::to_string(i) + line + "\n";
    return text;
}

TEST_F(WaitAndAppend, ALargeTextGoesInWholeWithItsTailAndTheWindowIsServedMeanwhile) {
    struct TCase {
        const char *Name;
        AnsiString Before, Text, Tail;
        bool Served; // long enough that the window must have been served in between
    };
    const AnsiString japanese = Lines(60000, " 日本語の行\xff\x80 bytes kept");
    const TCase cases[] = {
        {"many lines, the tail with the last", "", Lines(300000, " x"), "\n", true},
        {"the line break first, then a text without one", "prompt>", "\n",
         Lines(100000, " y") + "last", true},
        {"multi-byte characters and bytes that are not UTF-8, never cut", "", japanese, "\n", true},
        {"one line longer than any slice", "", AnsiString(3000000, 'z'), "\n", false},
        {"nothing but the tail", "abc\n", "", "\n", false},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        Form->Memo->SetText(c.Before);
        int ticks = 0;
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { ++ticks; });
        tick.start(0);
        Form->Memo->AppendText(c.Text, c.Tail);
        tick.stop();
        const AnsiString expected = c.Before + c.Text + c.Tail;
        EXPECT_TRUE(Form->Memo->Text() == expected) << "the text differs";
        EXPECT_EQ(Form->Memo->SelStart(), static_cast<int>(expected.size()));
        if (c.Served) {
            EXPECT_GT(ticks, 0);
        }
    }
}

TEST_F(WaitAndAppend, TheListTakesManyEntriesInOneStepAndLeavesTheTextAlone) {
    QComboBox *combo = static_cast<QComboBox *>(W(Form->Box));
    Form->Box->Items().Add("first");
    Form->Box->SetText("typed");
    Form->Box->SetSelStart(1);
    Form->Box->SetSelLength(2);
    Form->Box->Items().AddStrings({"second", "third"});
    ASSERT_EQ(Form->Box->Items().Count(), 3);
    ASSERT_EQ(combo->count(), 3);
    const std::vector<std::string> expected = {"first", "second", "third"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Form->Box->Items()[i], expected[static_cast<std::size_t>(i)]);
        EXPECT_EQ(combo->itemText(i).toStdString(), expected[static_cast<std::size_t>(i)]);
    }
    EXPECT_EQ(Form->Box->Text(), "typed");
    EXPECT_EQ(Form->Box->SelStart(), 1);
    EXPECT_EQ(Form->Box->SelLength(), 2);
    EXPECT_EQ(Form->Box->ItemIndex(), -1);
    // Every row of the drop-down has the first row's size: each is one line of the box's font.
    auto *view = qobject_cast<QListView *>(combo->view());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->uniformItemSizes());
}

TEST_F(WaitAndAppend, CompletionFollowsEveryChangeOfTheList) {
    TComboBox *box = Form->Box;
    box->SetAutoComplete(true);
    TStringList reference;
    // After each change, a letter typed into "g" completes as the rule over the list says.
    const auto check = [&](const char *step) {
        SCOPED_TRACE(step);
        reference.Assign(box->Items());
        box->SetItemIndex(-1);
        box->SetText("g");
        box->SetSelStart(1);
        const TCompletion expected = AutoCompleteChar(reference, "g", 1, 0, "i");
        const bool consumed = box->DoKeyPress("i");
        EXPECT_EQ(consumed, expected.Consumed);
        EXPECT_EQ(box->Text(), expected.Changed ? expected.Text : "g");
        EXPECT_EQ(box->ItemIndex(), expected.ItemIndex);
    };
    check("empty list");
    box->Items().Add("git status");
    check("one entry added");
    box->Items().AddStrings({"grep", "GIT log", "gist"});
    check("several added at once");
    box->Items().Insert(0, "Gimp");
    check("an entry put in front");
    box->Items().Delete(0);
    check("the front entry deleted");
    box->Items().Delete(0);
    check("the first match deleted");
    box->Items().Clear();
    check("list cleared");
}

} // namespace
