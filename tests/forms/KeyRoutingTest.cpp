// What the program does with a key stroke, through the real widgets of each build (Qt offscreen;
// real Win32 windows under wine): one table of strokes, each from a control of a small form,
// with what the control's handlers saw, where the focus went, what the native field did with the
// key, which menu entry ran and which errors were shown.
#include "KeySide.h"

#include "forms/Forms.h"
#include "forms/Menus.h"
#include "forms/StdCtrls.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

// Two fields, the view and a button in tab order, and a menu whose entry has Ctrl+S.
class TKeyForm : public TForm {
public:
    explicit TKeyForm(TComponent *owner) : TForm(owner) {
        SetCaption("Keys");
        SetBounds(100, 100, 420, 300);
        Edit1 = new TEdit(this);
        Edit1->SetParent(this);
        Edit1->SetBounds(8, 8, 200, 24);
        Edit2 = new TEdit(this);
        Edit2->SetParent(this);
        Edit2->SetBounds(8, 40, 200, 24);
        Memo = new TMemo(this);
        Memo->SetParent(this);
        Memo->SetBounds(8, 72, 300, 120);
        Btn = new TButton(this);
        Btn->SetParent(this);
        Btn->SetBounds(8, 200, 80, 26);
        Btn->SetCaption("OK");
        Menu1 = new TMainMenu(this);
        auto *file = new TMenuItem(this);
        file->SetCaption("File");
        Menu1->Items()->Add(file);
        auto *save = new TMenuItem(this);
        save->SetCaption("Save");
        save->SetShortCut(ShortCut('S', ssCtrl));
        save->OnClick = [this](TObject *) { ++Saves; };
        file->Add(save);
        SetMenu(Menu1);
    }

    TEdit *Edit1, *Edit2;
    TMemo *Memo;
    TButton *Btn;
    TMainMenu *Menu1;
    int Saves = 0;
};

enum TControlId { cEdit1, cEdit2, cMemo, cBtn, cNone };

// What the start control's handlers do besides recording what they see.
enum THandler {
    hRecord,         // nothing more
    hKeyDownThrows,  // OnKeyDown fails
    hKeyPressThrows, // OnKeyPress fails
    hDestroysWindow, // OnKeyDown destroys the control's window
    hDeletesControl, // OnKeyDown destroys the control itself
};

struct TKeyCase {
    const char *Name;
    TControlId Start;
    WORD CaretKey; // pressed before the stroke, to put the caret at a known place
    WORD Key;
    TShiftState Shift;
    THandler Handler;
    std::vector<WORD> Downs; // what OnKeyDown saw
    const char *Presses;     // what OnKeyPress saw, in bytes; null: not looked at
    TControlId FocusAfter;   // cNone: not looked at
    const char *TextAfter;   // the start control's text; null: not looked at
    int Saves;               // runs of the menu entry
    int Errors;              // error boxes shown
    char16_t Alone = 0;      // typed without a key in place of Key, when not 0
};

std::ostream &operator<<(std::ostream &os, const TKeyCase &c) {
    return os << c.Name;
}

const std::vector<TKeyCase> &Cases() {
    // clang-format off
    static const std::vector<TKeyCase> cases = {
        {"a letter types itself", cEdit1, VK_END, 'A', 0, hRecord, {'A'}, "a", cEdit1, "xya", 0, 0},
        {"Shift with a letter types the capital", cEdit1, VK_END, 'B', ssShift, hRecord, {'B'},
         "B", cEdit1, "xyB", 0, 0},
        {"Ctrl with a letter gives its control character and types nothing", cEdit1, VK_END, 'D',
         ssCtrl, hRecord, {'D'}, "\x04", cEdit1, "xy", 0, 0},
        {"Delete reaches the native field and no character handler", cEdit1, VK_HOME, VK_DELETE,
         0, hRecord, {VK_DELETE}, "", cEdit1, "y", 0, 0},
        {"DEL typed alone reaches no character handler", cEdit1, VK_END, 0, 0, hRecord, {}, "",
         cEdit1, nullptr, 0, 0, u'\x7f'},
        {"a character typed alone reaches the character handler", cEdit1, VK_END, 0, 0, hRecord,
         {}, "z", cEdit1, "xyz", 0, 0, u'z'},
        {"Tab moves the focus on after the character handler saw it", cEdit1, VK_END, VK_TAB, 0,
         hRecord, {VK_TAB}, "\t", cEdit2, "xy", 0, 0},
        {"Shift with Tab moves the focus back round the start", cEdit1, VK_END, VK_TAB, ssShift,
         hRecord, {VK_TAB}, nullptr, cBtn, "xy", 0, 0},
        {"Tab moves the focus on from the view too", cMemo, VK_END, VK_TAB, 0, hRecord, {VK_TAB},
         "\t", cBtn, "xy", 0, 0},
        {"Ctrl with Tab leaves the focus where it is", cEdit1, VK_END, VK_TAB, ssCtrl, hRecord,
         {VK_TAB}, nullptr, cEdit1, nullptr, 0, 0},
        {"a menu shortcut comes before the control's handlers", cEdit1, VK_END, 'S', ssCtrl,
         hRecord, {}, "", cEdit1, "xy", 1, 0},
        {"a key-down handler that fails ends the key", cEdit1, VK_END, 'E', 0, hKeyDownThrows,
         {'E'}, "", cEdit1, "xy", 0, 1},
        {"a character handler that fails ends the key", cEdit1, VK_END, 'F', 0, hKeyPressThrows,
         {'F'}, "f", cEdit1, "xy", 0, 1},
        {"Tab whose key-down handler fails moves no focus", cEdit1, VK_END, VK_TAB, 0,
         hKeyDownThrows, {VK_TAB}, "", cEdit1, "xy", 0, 1},
        {"a handler that destroys the window ends the key", cEdit1, VK_END, 'K', 0,
         hDestroysWindow, {'K'}, "", cNone, "xy", 0, 0},
        {"a handler that destroys the control ends the key", cEdit1, VK_END, 'K', 0,
         hDeletesControl, {'K'}, "", cNone, nullptr, 0, 0},
    };
    // clang-format on
    return cases;
}

class FormsKeys : public ::testing::TestWithParam<TKeyCase> {
protected:
    void SetUp() override {
        Form = new TKeyForm(nullptr);
        Form->AfterConstruction();
        Form->Show();
        ASSERT_TRUE(keyside::WaitUntil([&] { return Form->HandleAllocated(); }, 5000));
    }
    void TearDown() override { delete Form; }

    TWinControl *Control(TControlId id) const {
        switch (id) {
        case cEdit1:
            return Form->Edit1;
        case cEdit2:
            return Form->Edit2;
        case cMemo:
            return Form->Memo;
        case cBtn:
            return Form->Btn;
        default:
            return nullptr;
        }
    }

    TKeyForm *Form = nullptr;
};

AnsiString TextOf(TWinControl *c) {
    if (auto *edit = dynamic_cast<TEdit *>(c))
        return edit->Text();
    if (auto *memo = dynamic_cast<TMemo *>(c))
        return memo->Text();
    return {};
}

void SetTextOf(TWinControl *c, const AnsiString &text) {
    if (auto *edit = dynamic_cast<TEdit *>(c))
        edit->SetText(text);
    else if (auto *memo = dynamic_cast<TMemo *>(c))
        memo->SetText(text);
}

TEST_P(FormsKeys, KeyStroke) {
    const TKeyCase &c = GetParam();
    TWinControl *start = Control(c.Start);
    SetTextOf(start, "xy");
    start->SetFocus();
    ASSERT_TRUE(keyside::WaitUntil([&] { return keyside::HasKeyboardFocus(start); }, 5000))
        << "the focus did not arrive";
    keyside::PressKey(c.CaretKey);

    std::vector<WORD> downs;
    std::string presses;
    bool deleted = false;
    const void *const startAddress = start;
    start->OnKeyDown = [&](TObject *, WORD &key, TShiftState) {
        downs.push_back(key);
        if (key != c.Key)
            return;
        switch (c.Handler) {
        case hKeyDownThrows:
            throw std::runtime_error("the key-down handler failed");
        case hDestroysWindow:
            start->DestroyHandle();
            break;
        case hDeletesControl:
            // This handler goes with the control: nothing of it is touched after the delete.
            deleted = true;
            delete start;
            return;
        default:
            break;
        }
    };
    start->OnKeyPress = [&](TObject *, char &key) {
        presses.push_back(key);
        if (c.Handler == hKeyPressThrows)
            throw std::runtime_error("the character handler failed");
    };

    const keyside::TErrorBoxes errors;
    if (c.Alone)
        keyside::TypeAlone(c.Alone);
    else
        keyside::PressKey(c.Key, c.Shift);
    // What the stroke left waiting (its release, a character the system's translation posted)
    // is handled too.
    keyside::ProcessEvents();

    EXPECT_EQ(downs, c.Downs);
    if (c.Presses) {
        EXPECT_EQ(presses, std::string(c.Presses));
    }
    EXPECT_EQ(Form->Saves, c.Saves);
    ASSERT_EQ(errors.Texts().size(), static_cast<std::size_t>(c.Errors));
    for (const AnsiString &text : errors.Texts())
        EXPECT_NE(text.find("handler failed"), AnsiString::npos) << text;
    if (c.FocusAfter != cNone) {
        TWinControl *expected = Control(c.FocusAfter);
        EXPECT_TRUE(keyside::HasKeyboardFocus(expected)) << "control " << c.FocusAfter;
        EXPECT_EQ(Form->ActiveControl(), expected);
    }
    if (deleted) {
        // The form holds no control that is gone.
        EXPECT_NE(static_cast<const void *>(Form->ActiveControl()), startAddress);
        // The form goes on taking keys.
        Form->Edit2->SetFocus();
        ASSERT_TRUE(
            keyside::WaitUntil([&] { return keyside::HasKeyboardFocus(Form->Edit2); }, 5000));
        keyside::PressKey('Q');
        EXPECT_EQ(Form->Edit2->Text(), "q");
        return;
    }
    if (c.TextAfter) {
        EXPECT_EQ(TextOf(start), AnsiString(c.TextAfter));
    }
    start->OnKeyDown = nullptr;
    start->OnKeyPress = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Table, FormsKeys, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<TKeyCase> &info) {
                             std::string name;
                             for (const char *p = info.param.Name; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p)))
                                     name += *p;
                                 else if (!name.empty() && name.back() != '_')
                                     name += '_';
                             return name;
                         });

} // namespace
