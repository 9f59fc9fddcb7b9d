// The rules of the forms layer that need no window: ownership and notices, the completion rule,
// alignment, shortcut texts, the dialog filter and the application title.
#include "forms/AutoComplete.h"
#include "forms/ComCtrls.h"
#include "forms/Dialogs.h"
#include "forms/ExtCtrls.h"
#include "forms/Forms.h"
#include "forms/Menus.h"
#include "forms/StdCtrls.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records what happens to it in a shared log.
class TProbe : public TComponent {
public:
    TProbe(TComponent *owner, std::string name, std::vector<std::string> &log)
        : TComponent(owner), FLog(log) {
        SetName(name);
    }
    ~TProbe() override { FLog.push_back("destroy " + Name()); }
    void Notification(TComponent *c, TOperation op) override {
        TComponent::Notification(c, op);
        if (op == opRemove && c != this)
            FLog.push_back(Name() + " heard removal of " + c->Name());
    }
    void Loaded() override {
        TComponent::Loaded();
        FLog.push_back("loaded " + Name());
    }
    std::vector<std::string> &FLog;
};

TEST(Component, OwnerDestroysOwnedNewestFirstAndSendsRemovalNotices) {
    std::vector<std::string> log;
    auto *owner = new TProbe(nullptr, "owner", log);
    new TProbe(owner, "a", log);
    auto *b = new TProbe(owner, "b", log);
    new TProbe(b, "b1", log);
    ASSERT_EQ(owner->ComponentCount(), 2);
    EXPECT_EQ(b->Owner(), owner);

    delete b;
    EXPECT_EQ(owner->ComponentCount(), 1);
    // b's destructor body logs first; then the owner hears of it and passes the notice on to
    // everything it owns (b passes it to b1) before handling it itself; then b destroys b1.
    const std::vector<std::string> afterB = {"destroy b", "a heard removal of b",
                                             "b1 heard removal of b", "owner heard removal of b",
                                             "destroy b1"};
    EXPECT_EQ(log, afterB);

    log.clear();
    delete owner;
    EXPECT_EQ(log, (std::vector<std::string>{"destroy owner", "destroy a"}));
}

TEST(Component, LoadingStateIsInheritedFromTheOwnerAndClearedByLoaded) {
    std::vector<std::string> log;
    TProbe owner(nullptr, "owner", log);
    owner.SetLoading(true);
    auto *child = new TProbe(&owner, "child", log);
    EXPECT_TRUE(child->ComponentState() & csLoading);
    child->Loaded();
    EXPECT_FALSE(child->ComponentState() & csLoading);
    owner.SetLoading(false);
    owner.SetDesigning(true);
    auto *designed = new TProbe(&owner, "designed", log);
    EXPECT_TRUE(designed->ComponentState() & csDesigning);
    EXPECT_FALSE(designed->ComponentState() & csLoading);
}

struct CompletionCase {
    const char *name;
    AnsiString text;
    int selStart, selLength;
    AnsiString ch;
    bool consumed, changed;
    AnsiString newText;
    int newSelStart, newSelLength, itemIndex;
};

TEST(AutoComplete, RuleTable) {
    TStringList items;
    for (const char *s : {"dir /w", "Dir /s", "cd ..", "日本語テスト", "echo"})
        items.Add(s);
    const CompletionCase cases[] = {
        {"first letter completes the first match", "", 0, 0, "d", true, true, "dir /w", 1, 5, 0},
        {"typed case is kept", "dir /w", 1, 5, "I", true, true, "dIr /w", 2, 4, 0},
        {"backspace removes the selection", "dIr /w", 2, 4, "\b", true, true, "dI", 2, 0, -1},
        {"upper-case start matches the lower-case entry", "", 0, 0, "D", true, true, "Dir /w", 1, 5,
         0},
        {"caret in the middle: whole text + char", "ec", 1, 0, "h", true, true, "echo", 3, 1, 4},
        {"entry equal to the typed text: nothing selected", "ech", 3, 0, "o", true, true, "echo", 4,
         0, 4},
        {"one more char that matches nothing: plain editing", "echo", 4, 0, "x", false, false, "",
         0, 0, -1},
        {"no match at all", "", 0, 0, "z", false, false, "", 0, 0, -1},
        {"selection in the middle: text before it + char", "cd xx", 3, 2, ".", true, true, "cd ..",
         4, 1, 2},
        {"multi-byte char completes", "日本語", 9, 0, "テ", true, true, "日本語テスト", 12, 6, 3},
        {"backspace removes a whole multi-byte char", "日本", 6, 0, "\b", true, true, "日", 3, 0,
         -1},
        {"backspace at position 0 is consumed, nothing changes", "abc", 0, 0, "\b", true, false, "",
         0, 0, -1},
        {"backspace in an empty box", "", 0, 0, "\b", true, false, "", 0, 0, -1},
        {"tab is not completed", "d", 1, 0, "\t", false, false, "", 0, 0, -1},
        {"escape is not completed", "d", 1, 0, "\x1b", false, false, "", 0, 0, -1},
    };
    for (const CompletionCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TCompletion r =
            AutoCompleteChar(items, c.text, c.selStart, c.selLength, c.ch, TCodePageKind::Utf8);
        EXPECT_EQ(r.Consumed, c.consumed);
        EXPECT_EQ(r.Changed, c.changed);
        if (c.changed) {
            EXPECT_EQ(r.Text, c.newText);
            EXPECT_EQ(r.SelStart, c.newSelStart);
            EXPECT_EQ(r.SelLength, c.newSelLength);
            EXPECT_EQ(r.ItemIndex, c.itemIndex);
        }
    }
}

TEST(AutoComplete, ExampleSequenceFromAnEmptyBox) {
    TStringList items;
    items.Add("dir /w");
    items.Add("Dir /s");
    AnsiString text;
    int s = 0, l = 0;
    for (const char *ch : {"d", "I"}) {
        const TCompletion r = AutoCompleteChar(items, text, s, l, ch, TCodePageKind::Utf8);
        ASSERT_TRUE(r.Consumed);
        text = r.Text;
        s = r.SelStart;
        l = r.SelLength;
    }
    EXPECT_EQ(text, "dIr /w");
    EXPECT_EQ(text.substr(s, l), "r /w");
    const TCompletion r = AutoCompleteChar(items, text, s, l, "\b", TCodePageKind::Utf8);
    EXPECT_EQ(r.Text, "dI");
}

TEST(AutoComplete, CaseFoldingNeverTouchesTheTrailByteOfADoubleByteChar) {
    struct {
        AnsiString item, prefix;
        bool expected;
    } cases[] = {
        {"\x83\x41", "\x83\x61", false}, // trail bytes 'A' and 'a' are different characters
        {"\x83\x41xyz", "\x83\x41X", true},
        {"ABC", "ab", true},
        {"ab", "abc", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.prefix);
        EXPECT_EQ(StartsWithIgnoreAsciiCase(c.item, c.prefix, TCodePageKind::Dbcs932), c.expected);
    }
}

TEST(Layout, AlignedPanelsAndClientAreaFollowTheParent) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 658, 487);
    auto *memo = new TPanel(&form); // a plain control stands in for the output view here
    memo->SetParent(&form);
    memo->SetAlign(alClient);
    auto *top = new TPanel(&form);
    top->SetParent(&form);
    top->SetBounds(0, 0, 100, 41);
    top->SetAlign(alTop);
    auto *right = new TPanel(&form);
    right->SetParent(top);
    right->SetBounds(0, 0, 81, 10);
    right->SetAlign(alRight);
    auto *button = new TPanel(&form);
    button->SetParent(right);
    button->SetBounds(8, 9, 65, 26);
    button->SetAnchors(akTop | akRight);

    EXPECT_EQ(top->Left(), 0);
    EXPECT_EQ(top->Width(), 658);
    EXPECT_EQ(top->Height(), 41);
    EXPECT_EQ(right->Left(), 658 - 81);
    EXPECT_EQ(right->Height(), 41);
    EXPECT_EQ(memo->Top(), 41);
    EXPECT_EQ(memo->Height(), 487 - 41);
    EXPECT_EQ(memo->Width(), 658);

    form.SetBounds(0, 0, 800, 600);
    EXPECT_EQ(top->Width(), 800);
    EXPECT_EQ(right->Left(), 800 - 81);
    EXPECT_EQ(memo->Height(), 600 - 41);
    // Anchored right: the distance to the right edge stays when the parent grows.
    right->SetBounds(right->Left(), 0, 121, 41);
    EXPECT_EQ(button->Left(), 121 - 8 - 65);
}

// On a screen of 144 pixels per inch the layout designed for 96 grows by half: bounds and the
// fonts set on controls, rounded to the nearest pixel; aligned and anchored controls keep their
// places in the grown parent.
TEST(Layout, TheDesignedLayoutScalesWithTheScreensDensity) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 658, 487);
    form.SetFont(TFont{"ＭＳ Ｐゴシック", 12});
    auto *top = new TPanel(&form);
    top->SetParent(&form);
    top->SetBounds(0, 0, 658, 41);
    top->SetAlign(alTop);
    auto *view = new TPanel(&form);
    view->SetParent(&form);
    view->SetAlign(alClient);
    view->SetFont(TFont{"ＭＳ ゴシック", 13});
    auto *right = new TPanel(&form);
    right->SetParent(top);
    right->SetBounds(576, 1, 81, 39);
    right->SetAlign(alRight);
    auto *button = new TButton(&form);
    button->SetParent(right);
    button->SetBounds(8, 9, 65, 26);
    button->SetAnchors(akTop | akRight);

    form.ScaleToDensity(144);
    EXPECT_EQ(form.Width(), 987);
    EXPECT_EQ(form.Height(), 730);
    EXPECT_EQ(form.Font().Height, 18);
    EXPECT_EQ(view->Font().Height, 20); // 19.5, rounded
    EXPECT_EQ(button->Font().Height, 18);
    EXPECT_EQ(top->Height(), 62);
    EXPECT_EQ(top->Width(), 987);
    EXPECT_EQ(right->Width(), 122);
    EXPECT_EQ(right->Left(), 987 - 122);
    EXPECT_EQ((std::vector<int>{button->Left(), button->Top(), button->Width(), button->Height()}),
              (std::vector<int>{12, 14, 98, 39}));
    EXPECT_EQ(view->Top(), 62);
    EXPECT_EQ(view->Height(), 730 - 62);
    // Two thirds of that is the design again.
    form.ScaleToDensity(64);
    EXPECT_EQ(right->Left(), 658 - 81);
    EXPECT_EQ(view->Font().Height, 13);
    EXPECT_EQ(button->Width(), 65);
}

// A change of the screen's density while the window is open scales from the density the layout
// has now, not from the design: the controls, their fonts and the cool bar's band (its gripper
// included) follow; the form's own bounds are left to the window system's suggestion. Going
// back to where it started gives the layout it had.
TEST(Layout, ADensityChangeScalesFromTheDensityTheLayoutHasNow) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 666, 533);
    form.SetFont(TFont{"ＭＳ Ｐゴシック", 12});
    auto *top = new TPanel(&form);
    top->SetParent(&form);
    top->SetBounds(0, 0, 658, 41);
    top->SetAlign(alTop);
    auto *right = new TPanel(&form);
    right->SetParent(top);
    right->SetBounds(576, 1, 81, 39);
    right->SetAlign(alRight);
    auto *button = new TButton(&form);
    button->SetParent(right);
    button->SetBounds(8, 9, 65, 26);
    button->SetAnchors(akTop | akRight);
    auto *bar = new TCoolBar(&form);
    bar->SetParent(top);
    bar->SetAlign(alClient);
    auto *box = new TComboBox(&form);
    box->SetBounds(9, 0, 558, 20);
    bar->AddBand(box, 20, 571);
    auto *view = new TPanel(&form);
    view->SetParent(&form);
    view->SetAlign(alClient);
    view->SetFont(TFont{"ＭＳ ゴシック", 13});

    ASSERT_EQ(form.PixelsPerInch(), 96);
    form.ScaleToDensity(144);
    ASSERT_EQ(form.PixelsPerInch(), 144);
    EXPECT_EQ(form.ScaledToDensity(800), 1200);
    EXPECT_EQ(bar->BandIndent(), 14); // 13.5, rounded
    EXPECT_EQ(box->Left(), 14);
    const struct {
        int dpi;
        int button, fontHeight, viewFontHeight, topHeight, indent;
    } steps[] = {
        // From 144 to 192 is a third more, from 192 to 120 five eighths: each from the last.
        {192, 131, 24, 27, 83, 19},
        {120, 82, 15, 17, 52, 12},
        {144, 98, 18, 20, 62, 14},
        {144, 98, 18, 20, 62, 14}, // the same density again changes nothing
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.dpi);
        form.ChangeDensity(step.dpi);
        EXPECT_EQ(form.PixelsPerInch(), step.dpi);
        EXPECT_EQ(form.Width(), 999); // 666 x 1.5: the form's bounds are the window system's
        EXPECT_EQ(button->Width(), step.button);
        EXPECT_EQ(form.Font().Height, step.fontHeight);
        EXPECT_EQ(button->Font().Height, step.fontHeight);
        EXPECT_EQ(view->Font().Height, step.viewFontHeight);
        EXPECT_EQ(top->Height(), step.topHeight);
        EXPECT_EQ(bar->BandIndent(), step.indent);
        EXPECT_EQ(box->Left(), step.indent);
        EXPECT_EQ(box->Width(), bar->Width() - step.indent - bar->BandEndGap());
        // The anchored button keeps its scaled distance to the right edge of its panel.
        EXPECT_EQ(right->Width() - button->Left() - button->Width(),
                  MulDivRounded(8, step.dpi, 96));
        EXPECT_EQ(top->Width(), form.ClientWidth());
    }
    // Nothing, or a density that is none, changes nothing either.
    form.ChangeDensity(0);
    EXPECT_EQ(form.PixelsPerInch(), 144);
    EXPECT_EQ(button->Width(), 98);
}

// Halves away from zero, either sign, and products beyond 32 bits.
TEST(Layout, ScalingRoundsToTheNearestPixel) {
    const struct {
        int value, multiplier, divider, result;
    } cases[] = {
        {65, 144, 96, 98}, {13, 144, 96, 20}, {-13, 144, 96, -20}, {98, 96, 144, 65},
        {1, 1, 3, 0},      {5, 0, 96, 0},     {-5, 3, -2, 8},      {1000000000, 4, 2, 2000000000},
        {7, 96, 0, 7},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.value) + " * " + std::to_string(c.multiplier) + " / " +
                     std::to_string(c.divider));
        EXPECT_EQ(MulDivRounded(c.value, c.multiplier, c.divider), c.result);
    }
}

TEST(Layout, ACoolBarBandLetsGoOfItsControlWhenTheControlGoes) {
    TForm form(nullptr);
    form.SetBounds(0, 0, 600, 100);
    auto *bar = new TCoolBar(&form);
    bar->SetParent(&form);
    bar->SetBounds(0, 0, 575, 39);
    auto *first = new TPanel(&form);
    auto *second = new TPanel(&form);
    bar->AddBand(first, 20, 200);
    bar->AddBand(second, 20, 371);
    ASSERT_EQ(bar->BandControl(0), first);

    delete first;
    ASSERT_EQ(bar->BandCount(), 2);
    EXPECT_EQ(bar->BandControl(0), nullptr);
    EXPECT_EQ(bar->BandControl(1), second);
    // Laying the bands out again touches only the control that is still there: the empty band
    // keeps its width before it.
    bar->SetBounds(0, 0, 600, 39);
    EXPECT_EQ(second->Left(), 200 + TCoolBar::GripperWidth);
    EXPECT_EQ(second->Width(), 600 - 200 - TCoolBar::GripperWidth - 4);
}

TEST(Layout, WindowBoundsAreKeptOnTheWorkArea) {
    const TWindowBounds area{0, 0, 1280, 1024};
    const int most = 2147483647, least = -2147483647 - 1;
    struct {
        const char *name;
        TWindowBounds asked, given;
    } cases[] = {
        {"inside", {194, 107, 666, 533}, {194, 107, 666, 533}},
        {"partly above the screen: the title bar comes down", {0, -20, 800, 600}, {0, 0, 800, 600}},
        {"partly beyond the right edge, as asked", {1200, 100, 800, 600}, {1200, 100, 800, 600}},
        {"too little of the title bar on the right", {1250, 100, 800, 600}, {1216, 100, 800, 600}},
        {"too little of the title bar on the left", {-780, 100, 800, 600}, {-736, 100, 800, 600}},
        {"the title bar below the work area", {100, 1010, 800, 600}, {100, 992, 800, 600}},
        {"a narrow window stays whole across", {1270, 100, 40, 600}, {1240, 100, 40, 600}},
        {"huge", {0, 0, most, most}, {0, 0, 1280, 1024}},
        {"20000 square", {100, 100, 20000, 20000}, {0, 0, 1280, 1024}},
        {"a maximized window's bounds with the frame", {-1, -1, 1282, 1030}, {0, 0, 1280, 1024}},
        {"wholly right of the screen", {5000, 100, 800, 600}, {480, 100, 800, 600}},
        {"wholly above the screen", {10, -700, 800, 600}, {10, 0, 800, 600}},
        {"far away at the ends of int", {most, least, 800, 600}, {480, 0, 800, 600}},
        {"just touching the left edge is not on it", {-800, 0, 800, 600}, {0, 0, 800, 600}},
        {"one pixel on it: the title bar comes in", {-799, 0, 800, 600}, {-736, 0, 800, 600}},
        {"empty", {100, 100, 0, 0}, {100, 100, 0, 0}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const TWindowBounds got = FitToWorkArea(c.asked, area);
        EXPECT_EQ(got, c.given) << got.Left << "," << got.Top << " " << got.Width << "x"
                                << got.Height;
    }
    // A work area that does not start at the origin (a panel at the top, a second screen).
    EXPECT_EQ(FitToWorkArea({0, 0, 5000, 5000}, {1280, 30, 1920, 1050}),
              (TWindowBounds{1280, 30, 1920, 1050}));
}

TEST(Menus, ShortCutCodesAndTexts) {
    EXPECT_EQ(ShortCut('S', ssCtrl), 16467);
    EXPECT_EQ(ShortCut('R', ssCtrl), 16466);
    EXPECT_EQ(ShortCut('A', ssCtrl), 16449);
    EXPECT_EQ(ShortCutToText(16467), "Ctrl+S");
    EXPECT_EQ(ShortCutToText(ShortCut(VK_F1 + 4, ssShift)), "Shift+F5");
    EXPECT_EQ(ShortCutToText(0), "");
}

// The character the program's character path sees for a key stroke, from the key, the
// modifiers and the window system's text, as the keyboard driver of Windows makes it.
TEST(Keys, TheCharacterOfAKeyStroke) {
    struct TCase {
        WORD Key;
        TShiftState Shift;
        const char *Text;
        const char *Expected;
    };
    const TCase cases[] = {
        {'A', 0, "a", "a"},
        {'A', ssShift, "A", "A"},
        {'A', ssCtrl, "\x01", "\x01"},
        {'Z', ssCtrl, "", "\x1a"}, // Ctrl with a letter, whatever text came with it
        {'Z', ssCtrl | ssShift, "", "\x1a"},
        {'A', ssCtrl | ssAlt, "@", "@"}, // AltGr: the typed character
        {'5', ssCtrl, "5", ""},          // Ctrl with another key types nothing
        {VK_RETURN, 0, "", "\r"},
        {VK_RETURN, ssCtrl, "", "\r"},
        {VK_BACK, 0, "", "\b"},
        {VK_BACK, ssCtrl, "", "\x7f"},
        {VK_TAB, 0, "", "\t"},
        {VK_TAB, ssShift, "", "\t"},
        {VK_TAB, ssCtrl, "", "\t"},
        {VK_ESCAPE, 0, "", "\x1b"},
        {VK_DELETE, 0, "\x7f", ""},
        {0, 0, "\xe3\x81\x82", "\xe3\x81\x82"}, // a character without a key (an input method)
        {VK_SPACE, 0, " ", " "},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(testing::Message() << "key " << c.Key << " shift " << c.Shift);
        EXPECT_EQ(KeyCharacter(c.Key, c.Shift, c.Text), AnsiString(c.Expected));
    }
}

TEST(SaveDialog, FilterIsReadAsTextPatternPairs) {
    const auto entries = TSaveDialog::ParseFilter("ﾃｷｽﾄ(*.txt)|*.txt|全てのファイル(*.*)|*.*");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].Text, "ﾃｷｽﾄ(*.txt)");
    EXPECT_EQ(entries[0].Patterns, "*.txt");
    EXPECT_EQ(entries[1].Text, "全てのファイル(*.*)");
    EXPECT_EQ(entries[1].Patterns, "*.*");
    EXPECT_TRUE(TSaveDialog::ParseFilter("").empty());
}

TEST(Application, DefaultTitleFromTheExecutableName) {
    // The folder ends at the build's own delimiters: "/" on Linux, "\" and ":" on Windows,
    // found character by character in the code page of the system.
    struct {
        AnsiString path, delimiters;
        TCodePageKind kind;
        AnsiString title;
    } cases[] = {
        {"/opt/quellun/Quellun", "/", TCodePageKind::Utf8, "Quellun"},
        {"/opt/QUELLUN.bin.x", "/", TCodePageKind::Utf8, "Quellun"},
        {"relative/qUeLLun", "/", TCodePageKind::Utf8, "quellun"},
        {"/x/日本.Exe", "/", TCodePageKind::Utf8, "日本"},
        {"/x/ÄBC", "/", TCodePageKind::Utf8, "Äbc"},
        {"/opt/v1.2/quellun", "/", TCodePageKind::Utf8, "quellun"},
        // A dot in a folder name is not the name's first dot.
        {"C:\\Tools.v2\\quellun.exe", "\\:", TCodePageKind::Dbcs932, "quellun"},
        {"C:\\Tools.v2\\Quellun.EXE", "\\:", TCodePageKind::Dbcs932, "Quellun"},
        {"D:QUELLUN.EXE", "\\:", TCodePageKind::Dbcs932, "Quellun"},
        {"quellun.exe", "\\:", TCodePageKind::Dbcs932, "quellun"},
        // "表" is 0x95 0x5C: its second byte is no folder delimiter.
        {"C:\\\x95\x5C"
         "\\QL.exe",
         "\\:", TCodePageKind::Dbcs932, "Ql"},
        {"C:\\x\\\x95\x5C"
         "ABC.exe",
         "\\:", TCodePageKind::Dbcs932,
         "\x95\x5C"
         "abc"},
        // The first character is kept whole; a trail byte in the range of capitals stays.
        {"C:\\\x83\x41"
         "BC.exe",
         "\\:", TCodePageKind::Dbcs932,
         "\x83\x41"
         "bc"},
        {"C:\\x\\.exe", "\\:", TCodePageKind::Dbcs932, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(TApplication::TitleFromExeName(c.path, c.delimiters, c.kind), c.title);
    }
}

} // namespace
