// The message snatcher on plain controls: when it hooks and unhooks, what it passes on, and
// what it gives back.
#include "oledrop/OleDnD.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr UINT WM_TEST = WM_USER + 1;

// A control whose own handler records the messages it gets.
class TRecordingControl : public TControl {
public:
    using TControl::TControl;
    void WndProc(TMessage &m) override {
        Received.push_back(m.Msg);
        m.Result = 7;
    }
    std::vector<UINT> Received;
};

// Counts the messages it sees; marks those named handled.
struct TCounter {
    std::vector<UINT> Seen;
    UINT HandleMsg = 0;
    TMessageHandleEvent Event() {
        return [this](TObject *, TMessage &m, bool &handled) {
            Seen.push_back(m.Msg);
            if (m.Msg == HandleMsg) {
                handled = true;
                m.Result = 99;
            }
        };
    }
};

class Snatcher : public ::testing::Test {
protected:
    std::unique_ptr<TComponent> Root = std::make_unique<TComponent>(nullptr);
    TRecordingControl *Control = new TRecordingControl(Root.get());
    TCounter Counter;
};

TEST_F(Snatcher, HooksAtOnceOutsideLoading) {
    auto *s = new TMessageSnatcher(Root.get());
    s->OnMessage = Counter.Event();
    s->SetControl(Control);
    EXPECT_TRUE(s->Hooked());
    EXPECT_EQ(Control->Perform(WM_TEST), 7);
    EXPECT_EQ(Counter.Seen, std::vector<UINT>{WM_TEST});
    EXPECT_EQ(Control->Received, std::vector<UINT>{WM_TEST});
}

TEST_F(Snatcher, SetWhileLoadingHooksOnceAfterLoading) {
    Root->SetLoading(true);
    auto *s = new TMessageSnatcher(Root.get());
    s->OnMessage = Counter.Event();
    s->SetControl(Control);
    EXPECT_FALSE(s->Hooked());
    Control->Perform(WM_TEST);
    EXPECT_TRUE(Counter.Seen.empty());
    s->Loaded();
    EXPECT_TRUE(s->Hooked());
    // A second after-load call must not hook the snatcher onto itself.
    s->Loaded();
    Control->Perform(WM_TEST);
    EXPECT_EQ(Counter.Seen, std::vector<UINT>{WM_TEST});
    EXPECT_EQ(Control->Received, (std::vector<UINT>{WM_TEST, WM_TEST}));
}

TEST_F(Snatcher, NeverHooksInDesignMode) {
    Root->SetDesigning(true);
    auto *s = new TMessageSnatcher(Root.get());
    s->OnMessage = Counter.Event();
    s->SetControl(Control);
    s->Loaded();
    EXPECT_FALSE(s->Hooked());
    EXPECT_EQ(s->Control(), Control);
    Control->Perform(WM_TEST);
    EXPECT_TRUE(Counter.Seen.empty());
    EXPECT_EQ(Control->Received, std::vector<UINT>{WM_TEST});
}

TEST_F(Snatcher, LetsGoAtDestroyAndTheControlStillGetsIt) {
    auto *s = new TMessageSnatcher(Root.get());
    s->OnMessage = Counter.Event();
    s->SetControl(Control);
    Control->Perform(WM_DESTROY);
    EXPECT_EQ(s->Control(), nullptr);
    EXPECT_FALSE(s->Hooked());
    EXPECT_EQ(Control->Received, std::vector<UINT>{WM_DESTROY});
    EXPECT_EQ(Counter.Seen, std::vector<UINT>{WM_DESTROY});
    // Not watched any more until Control is set again.
    Control->Perform(WM_TEST);
    EXPECT_EQ(Counter.Seen.size(), 1u);
    EXPECT_EQ(Control->Received.size(), 2u);
}

class THandlingSnatcher : public TMessageSnatcher {
public:
    using TMessageSnatcher::TMessageSnatcher;
    UINT Swallow = 0;

protected:
    void SnatchMessage(TMessage &m, bool &handled) override {
        if (m.Msg == Swallow) {
            handled = true;
            m.Result = 5;
        }
    }
};

TEST_F(Snatcher, HandledMessagesAreNotPassedOn) {
    auto *s = new THandlingSnatcher(Root.get());
    s->Swallow = WM_TEST;
    Counter.HandleMsg = WM_TEST + 1;
    s->OnMessage = Counter.Event();
    s->SetControl(Control);
    struct Case {
        UINT msg;
        bool eventSees;
        bool controlGets;
        LRESULT result;
    } cases[] = {
        {WM_TEST, false, false, 5},     // SnatchMessage handled it
        {WM_TEST + 1, true, false, 99}, // OnMessage handled it
        {WM_TEST + 2, true, true, 7},   // nobody did
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.msg);
        Counter.Seen.clear();
        Control->Received.clear();
        EXPECT_EQ(Control->Perform(c.msg), c.result);
        EXPECT_EQ(Counter.Seen.size(), c.eventSees ? 1u : 0u);
        EXPECT_EQ(Control->Received.size(), c.controlGets ? 1u : 0u);
    }
}

TEST_F(Snatcher, HandledDestroyStillLetsGoButIsNotPassedOn) {
    auto *s = new TMessageSnatcher(Root.get());
    Counter.HandleMsg = WM_DESTROY;
    s->OnMessage = Counter.Event();
    s->SetControl(Control);
    Control->Perform(WM_DESTROY);
    EXPECT_EQ(s->Control(), nullptr);
    EXPECT_TRUE(Control->Received.empty());
}

TEST_F(Snatcher, DestructionGivesTheSavedHandlerBack) {
    std::vector<int> calls;
    Control->WindowProc = [&](TMessage &) { calls.push_back(1); };
    auto *s = new TMessageSnatcher(Root.get());
    s->SetControl(Control);
    // Whatever was installed since, the handler saved at hooking comes back.
    Control->WindowProc = [&](TMessage &) { calls.push_back(2); };
    delete s;
    Control->Perform(WM_TEST);
    EXPECT_EQ(calls, std::vector<int>{1});
}

TEST_F(Snatcher, MovingToAnotherControlUnhooksTheFirst) {
    auto *other = new TRecordingControl(Root.get());
    auto *s = new TMessageSnatcher(Root.get());
    s->OnMessage = Counter.Event();
    s->SetControl(Control);
    s->SetControl(Control); // again: unhooked and hooked once more
    Control->Perform(WM_TEST);
    EXPECT_EQ(Counter.Seen.size(), 1u);
    s->SetControl(other);
    Control->Perform(WM_TEST);
    other->Perform(WM_TEST + 1);
    EXPECT_EQ(Counter.Seen, (std::vector<UINT>{WM_TEST, WM_TEST + 1}));
    EXPECT_EQ(Control->Received.size(), 2u);
    s->SetControl(nullptr);
    s->SetControl(nullptr); // while unhooked: nothing
    other->Perform(WM_TEST);
    EXPECT_EQ(Counter.Seen.size(), 2u);
}

TEST_F(Snatcher, RemovalOfTheControlUnhooks) {
    auto *s = new TMessageSnatcher(Root.get());
    s->OnMessage = Counter.Event();
    s->SetControl(Control);
    delete Control;
    EXPECT_EQ(s->Control(), nullptr);
    EXPECT_FALSE(s->Hooked());
    delete s; // must not touch the control that is gone
}

// A snatcher sees the layer's key messages with their own numbers and parameters, and passes
// a system's key message on untouched: the control does not take a native LParam (key data,
// not an address) for a character.
TEST_F(Snatcher, KeyMessagesOfTheLayerAreNotTheSystemsNumbers) {
    auto *box = new TWinControl(Root.get());
    std::vector<std::string> keys;
    box->OnKeyDown = [&](TObject *, WORD &key, TShiftState shift) {
        keys.push_back("down " + std::to_string(key) + " " + std::to_string(shift));
    };
    box->OnKeyPress = [&](TObject *, char &key) { keys.push_back(std::string("press ") + key); };
    auto *s = new TMessageSnatcher(Root.get());
    s->OnMessage = Counter.Event();
    s->SetControl(box);

    // The numbers and key data a window system gives a key-down and a character.
    constexpr UINT SystemKeyDown = 0x0100, SystemChar = 0x0102;
    constexpr LPARAM KeyData = 0x001C0001;
    box->Perform(SystemKeyDown, VK_RETURN, KeyData);
    box->Perform(SystemChar, 'x', KeyData);
    EXPECT_TRUE(keys.empty());

    WORD key = VK_RETURN;
    EXPECT_TRUE(box->DeliverKeyDown(key, ssShift));
    const AnsiString wide = "\x95\x5C"; // one double-byte character, delivered whole
    EXPECT_TRUE(box->DeliverChar(wide));
    EXPECT_EQ(keys, (std::vector<std::string>{"down 13 1", "press \x95"}));
    EXPECT_EQ(Counter.Seen, (std::vector<UINT>{SystemKeyDown, SystemChar, CN_KEYDOWN, CN_CHAR}));

    // A handler that consumes the character keeps it from the native control.
    box->OnKeyPress = [](TObject *, char &key) { key = 0; };
    EXPECT_FALSE(box->DeliverChar("a"));
}

} // namespace
