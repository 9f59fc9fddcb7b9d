// The toolkit-independent part of the standard controls: the memo's appending by slices, the
// combo box's list and character path, and the button's click.
#include "StdCtrls.h"
#include "AutoComplete.h"
#include "Forms.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <utility>

TMemo::TMemo(TComponent *AOwner) : TWinControl(AOwner) {}

TMemo::~TMemo() = default;

void TMemo::SetHideSelection(bool value) {
    FHideSelection = value;
    NativeApplyOptions();
}

void TMemo::SetWordWrap(bool value) {
    FWordWrap = value;
    NativeApplyOptions();
}

void TMemo::SetScrollBars(TScrollStyle value) {
    FScrollBars = value;
    NativeApplyOptions();
}

void TMemo::SetText(const AnsiString &text) {
    FAppendEndedInCr = false;
    NativeSetText(text);
}

void TMemo::ReplaceLastLine(std::string_view text) {
    FAppendEndedInCr = false;
    NativeRemoveLastLine();
    AppendText(text);
}

void TMemo::DefineStyle(int style, const TTextStyle &look) {
    if (style <= 0 || style > 255 || (style >= 32 && style <= 39))
        return;
    if (FLooks.size() <= static_cast<std::size_t>(style))
        FLooks.resize(static_cast<std::size_t>(style) + 1);
    FLooks[static_cast<std::size_t>(style)] = look;
    if (HandleAllocated())
        NativeDefineStyle(style, look);
}

void TMemo::ApplyStyles(const std::vector<TStyleRun> &runs, std::size_t textLength) {
    if (!runs.empty() && HandleAllocated())
        NativeApplyStyles(runs, textLength);
}

void TMemo::Clear() {
    SetText("");
}

void TMemo::SaveNativeState() {
    FSaved = TSaved{Text(), SelStart(), SelLength()};
}

void TMemo::RestoreNativeState() {
    if (!FSaved)
        return;
    const TSaved saved = std::move(*FSaved);
    FSaved.reset();
    NativeSetText(saved.Text);
    SetSelStart(saved.SelStart);
    SetSelLength(saved.SelLength);
}

namespace {

// The toolkit takes a few microseconds a line, so a slice is sized in lines: as many as take
// about this much processor time, judged by the slices before it. Processor time, not the
// clock's, so that a busy machine does not shrink the slices into many small insertions.
constexpr double kSliceCpuSeconds = 0.003;
// The processor time is read over several slices together, once they have taken this much: the
// thread's clock ticks coarsely on some systems (10 to 16 ms, wine's among them), so a single
// slice of a cheap toolkit reads either nothing or a whole tick, which would shrink the next
// slices to the fewest lines, each then paying the toolkit's cost per insertion.
constexpr double kMeasureCpuSeconds = 0.05;
// The first slice's lines, before anything has been measured; and the bounds of a slice.
constexpr std::size_t kFirstSliceLines = 512;
constexpr std::size_t kFewestSliceLines = 16;
constexpr std::size_t kMostSliceLines = 64 * 1024;
// How often the window's events are served between slices, by the clock: with a slice's time on
// top, an event waits well within a frame at 60 Hz (a look that finds nothing to do costs a
// fraction of a millisecond). What still exceeds it is the toolkit's own: Qt's document copies
// its whole text each time its storage doubles (tens of milliseconds past 16 million
// characters). The view itself is told of what came in (and
// so painted again) at most once a frame, since telling it costs as much as a slice.
constexpr auto kServeEvery = std::chrono::milliseconds(2);
constexpr auto kShowEvery = std::chrono::milliseconds(16);

// Two pieces of text read as one, without joining them.
struct TTwoPieces {
    std::string_view First, Second;

    std::size_t Size() const { return First.size() + Second.size(); }
    // The end of the `lines`-th line starting at `from` (just after its line break), or the end
    // of the text when fewer lines follow.
    std::size_t EndOfLines(std::size_t from, std::size_t lines) const {
        while (lines > 0 && from < Size()) {
            const std::string_view piece = from < First.size() ? First : Second;
            const std::size_t base = from < First.size() ? 0 : First.size();
            const char *start = piece.data() + (from - base);
            const auto *found =
                static_cast<const char *>(std::memchr(start, '\n', piece.size() - (from - base)));
            if (found) {
                from = base + static_cast<std::size_t>(found - piece.data()) + 1;
                --lines;
            } else {
                from = base + piece.size();
            }
        }
        return from;
    }
    std::string_view FirstPart(std::size_t from, std::size_t to) const {
        from = std::min(from, First.size());
        return First.substr(from, std::min(to, First.size()) - from);
    }
    std::string_view SecondPart(std::size_t from, std::size_t to) const {
        from = std::max(from, First.size()) - First.size();
        return Second.substr(from, std::max(to, First.size()) - First.size() - from);
    }
};

} // namespace

void TMemo::AppendText(std::string_view text, std::string_view tail) {
    if (std::exchange(FAppendEndedInCr, false)) {
        std::string_view &first = text.empty() ? tail : text;
        if (!first.empty() && first.front() == '\n')
            first.remove_prefix(1);
    }
    if (!tail.empty())
        FAppendEndedInCr = tail.back() == '\r';
    else if (!text.empty())
        FAppendEndedInCr = text.back() == '\r';
    const TTwoPieces all{text, tail};
    Reserve(all.Size());
    using Clock = std::chrono::steady_clock;
    auto served = Clock::now();
    auto shown = served;
    double measuredSeconds = 0;
    std::size_t measuredLines = 0;
    std::size_t lines = kFirstSliceLines;
    std::size_t from = 0;
    do {
        // A slice ends after a line break, or at the end of the text: a character is never cut
        // in two, and the last slice carries the tail (a line break inserted on its own after a
        // large block costs the toolkit as much as the block).
        const std::size_t to = all.EndOfLines(from, lines);
        const double cpu = ThreadCpuSeconds();
        NativeAppend(all.FirstPart(from, to), all.SecondPart(from, to));
        from = to;
        if (from >= all.Size())
            break;
        measuredSeconds += ThreadCpuSeconds() - cpu;
        measuredLines += lines;
        if (measuredSeconds >= kMeasureCpuSeconds) {
            const double secondsPerLine = measuredSeconds / static_cast<double>(measuredLines);
            lines = std::clamp(static_cast<std::size_t>(kSliceCpuSeconds / secondsPerLine),
                               kFewestSliceLines, kMostSliceLines);
            measuredSeconds = 0;
            measuredLines = 0;
        }
        const auto now = Clock::now();
        if (now - served >= kServeEvery && Application) {
            if (now - shown >= kShowEvery) {
                NativeShowAppended(false);
                shown = now;
            }
            Application->ProcessMessagesExceptInput();
            served = Clock::now();
        }
    } while (from < all.Size());
    NativeShowAppended(true);
}

// The entries as the program put them, and the native list kept the same.
class TComboBox::TItems : public TStrings {
public:
    explicit TItems(TComboBox *owner) : FOwner(owner) {}
    const std::vector<AnsiString> &List() const { return FList; }

    int Count() const override { return static_cast<int>(FList.size()); }
    AnsiString Get(int index) const override {
        if (index < 0 || index >= Count())
            throw Exception(Format("リストのインデックスが範囲を超えています (%d)", index));
        return FList[static_cast<std::size_t>(index)];
    }
    void Insert(int index, const AnsiString &s) override {
        if (index < 0 || index > Count())
            throw EStringListError();
        FOwner->NativeInsertItems(index, &s, 1);
        FList.insert(FList.begin() + index, s);
        if (index == Count() - 1)
            FOwner->FCompletion.Appended(FList, 1);
        else
            FOwner->FCompletion.Invalidate();
    }
    void AddStrings(std::vector<AnsiString> items) override {
        if (items.empty())
            return;
        FOwner->NativeInsertItems(Count(), items.data(), static_cast<int>(items.size()));
        const std::size_t count = items.size();
        if (FList.empty()) {
            FList = std::move(items);
        } else {
            FList.reserve(FList.size() + count);
            std::move(items.begin(), items.end(), std::back_inserter(FList));
        }
        FOwner->FCompletion.Appended(FList, count);
    }
    void Delete(int index) override {
        if (index < 0 || index >= Count())
            throw Exception(Format("リストのインデックスが範囲を超えています (%d)", index));
        FOwner->NativeDeleteItem(index);
        FList.erase(FList.begin() + index);
        FOwner->FCompletion.Invalidate();
    }
    void Clear() override {
        FOwner->NativeClearItems();
        FList.clear();
        FOwner->FCompletion.Invalidate();
    }

private:
    TComboBox *FOwner;
    std::vector<AnsiString> FList;
};

TComboBox::TComboBox(TComponent *AOwner)
    : TWinControl(AOwner), FItems(std::make_unique<TItems>(this)) {}

TComboBox::~TComboBox() = default;

TStrings &TComboBox::Items() {
    return *FItems;
}

void TComboBox::SaveNativeState() {
    TSaved saved;
    saved.ItemIndex = ItemIndex();
    saved.Text = Text();
    saved.SelStart = SelStart();
    saved.SelLength = SelLength();
    FSaved = std::move(saved);
}

void TComboBox::RestoreNativeState() {
    if (!FSaved)
        return;
    const TSaved saved = std::move(*FSaved);
    FSaved.reset();
    // The entries are kept here: the new window gets them all in one step.
    const std::vector<AnsiString> &items = FItems->List();
    NativeInsertItems(0, items.data(), static_cast<int>(items.size()));
    SetItemIndex(saved.ItemIndex);
    SetText(saved.Text);
    SetSelStart(saved.SelStart);
    SetSelLength(saved.SelLength);
}

bool TComboBox::DoKeyPress(const AnsiString &ch) {
    if (TWinControl::DoKeyPress(ch))
        return true;
    if (!FAutoComplete)
        return false;
    // A text the code page cannot hold exactly is completed by nothing: its bytes would match
    // entries it does not start with ("☃" read as "?"), and the completed text would put them
    // back in place of the character.
    char32_t unheld = 0;
    const AnsiString text = CheckedText(unheld);
    if (unheld)
        return false;
    const TCompletion c =
        AutoCompleteChar(FItems->List(), FCompletion, text, SelStart(), SelLength(), ch);
    if (c.Changed) {
        SetItemIndex(c.ItemIndex);
        SetText(c.Text);
        SetSelStart(c.SelStart);
        SetSelLength(c.SelLength);
    }
    return c.Consumed;
}

TButton::TButton(TComponent *AOwner) : TWinControl(AOwner) {}

TButton::~TButton() = default;

void TButton::Click() {
    if (OnClick)
        OnClick(this);
}

TEdit::TEdit(TComponent *AOwner) : TWinControl(AOwner) {}

TEdit::~TEdit() = default;

void TEdit::SaveNativeState() {
    FSaved = Text();
}

void TEdit::RestoreNativeState() {
    if (!FSaved)
        return;
    const AnsiString text = std::move(*FSaved);
    FSaved.reset();
    SetText(text);
}

TCheckBox::TCheckBox(TComponent *AOwner) : TWinControl(AOwner) {}

TCheckBox::~TCheckBox() = default;

void TCheckBox::Clicked(bool checked) {
    FChecked = checked;
    if (OnClick)
        OnClick(this);
}

TLabel::TLabel(TComponent *AOwner) : TWinControl(AOwner) {}

TLabel::~TLabel() = default;
