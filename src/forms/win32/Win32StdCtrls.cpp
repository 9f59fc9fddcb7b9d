// Win32 backend of the standard controls: TMemo on a multi-line EDIT (no text limit; recreated
// when word wrap or the scroll bars change, which the control takes only at creation), TComboBox
// on a drop-down COMBOBOX whose edit field is subclassed so that the program sees its keys first,
// TButton on a push BUTTON. Byte positions of the code page are converted to and from the
// controls' UTF-16 positions here.
#include "Win32Native.h"

#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "rtl/SysUtils.h"

#include <commctrl.h>

#include <algorithm>

using namespace w32;

namespace {

HWND WindowOf(const TWinControl *c) {
    return const_cast<TWinControl *>(c)->Handle();
}

// A selection as the edit controls give it (UTF-16 positions).
struct TWideSel {
    DWORD Start = 0, End = 0;
};

TWideSel GetSel(HWND edit) {
    TWideSel sel;
    ::SendMessageW(edit, EM_GETSEL, reinterpret_cast<WPARAM>(&sel.Start),
                   reinterpret_cast<LPARAM>(&sel.End));
    return sel;
}

// The byte positions of the code page for a selection of `text`.
int BytesBefore(const std::wstring &text, DWORD pos) {
    return AnsiLength(std::wstring_view(text).substr(0, std::min<std::size_t>(pos, text.size())));
}

int SelStartOf(HWND edit) {
    const std::wstring text = WindowText(edit);
    return BytesBefore(text, GetSel(edit).Start);
}

void SetSelStartOf(HWND edit, int bytes) {
    const std::wstring text = WindowText(edit);
    const int pos = WidePosFromBytes(text, std::max(bytes, 0));
    ::SendMessageW(edit, EM_SETSEL, pos, pos);
}

int SelLengthOf(HWND edit) {
    const std::wstring text = WindowText(edit);
    const TWideSel sel = GetSel(edit);
    return AnsiLength(std::wstring_view(text).substr(sel.Start, sel.End - sel.Start));
}

void SetSelLengthOf(HWND edit, int bytes) {
    const std::wstring text = WindowText(edit);
    const DWORD start = GetSel(edit).Start;
    const int end = WidePosFromBytes(text, BytesBefore(text, start) + std::max(bytes, 0));
    ::SendMessageW(edit, EM_SETSEL, start, std::max<int>(end, static_cast<int>(start)));
}

AnsiString SelTextOf(HWND edit) {
    const std::wstring text = WindowText(edit);
    const TWideSel sel = GetSel(edit);
    return AnsiFromWide(std::wstring_view(text).substr(sel.Start, sel.End - sel.Start));
}

} // namespace

// TMemo

namespace {

// The styles of the view that the EDIT control takes only when it is created.
DWORD MemoStyle(bool wordWrap, TScrollStyle scrollBars, bool hideSelection) {
    DWORD style = ES_MULTILINE | ES_AUTOVSCROLL | WS_TABSTOP;
    if (!hideSelection)
        style |= ES_NOHIDESEL;
    // Without automatic horizontal scrolling the control breaks lines at its right edge.
    if (!wordWrap)
        style |= ES_AUTOHSCROLL;
    if (scrollBars == ssHorizontal || scrollBars == ssBoth)
        style |= WS_HSCROLL;
    if (scrollBars == ssVertical || scrollBars == ssBoth)
        style |= WS_VSCROLL;
    return style;
}

constexpr DWORD MemoStyleMask = ES_AUTOHSCROLL | WS_HSCROLL | WS_VSCROLL | ES_NOHIDESEL;

// The view's text with every line break as CR LF: the EDIT control breaks lines only there, so a
// lone LF (what many programs write) or CR would run the lines together into one (which the
// control, moreover, lays out slowly when it grows long).
std::wstring ViewLines(std::wstring_view text) {
    std::wstring lines;
    lines.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const wchar_t c = text[i];
        if (c == L'\r' || c == L'\n') {
            lines += L"\r\n";
            if (c == L'\r' && i + 1 < text.size() && text[i + 1] == L'\n')
                ++i;
        } else {
            lines += c;
        }
    }
    return lines;
}

} // namespace

void TMemo::CreateHandle() {
    const HWND parent = ParentWindowFor(this);
    if (HandleAllocated())
        return;
    FNative->hwnd =
        CreateControlWindow(this, parent, L"EDIT", L"",
                            MemoStyle(FWordWrap, FScrollBars, FHideSelection), WS_EX_CLIENTEDGE);
    // The program sets no limit of its own on the view's text.
    ::SendMessageW(FNative->hwnd, EM_SETLIMITTEXT, 0, 0);
    // Escape means nothing to the view (a multi-line EDIT would pass it on as a close).
    FNative->charHook = [](wchar_t c) { return c == 27; };
    AttachNative();
}

void TMemo::NativeApplyOptions() {
    if (!HandleAllocated())
        return;
    const DWORD wanted = MemoStyle(FWordWrap, FScrollBars, FHideSelection) & MemoStyleMask;
    const auto style = static_cast<DWORD>(::GetWindowLongPtrW(FNative->hwnd, GWL_STYLE));
    if ((style & MemoStyleMask) == wanted)
        return;
    // A new window with the new styles; text, selection and focus go over to it.
    const bool hadFocus = Focused();
    DestroyHandle();
    Handle();
    if (hadFocus)
        SetFocus();
}

AnsiString TMemo::Text() const {
    return AnsiFromWide(WindowText(WindowOf(this)));
}

void TMemo::NativeSetText(const AnsiString &text) {
    ::SetWindowTextW(WindowOf(this), ViewLines(WideFromAnsi(text)).c_str());
}

int TMemo::GetTextLen() const {
    return AnsiLength(WindowText(WindowOf(this)));
}

bool TMemo::IsEmpty() const {
    return ::GetWindowTextLengthW(WindowOf(this)) == 0;
}

void TMemo::NativeAppend(std::string_view first, std::string_view second) {
    // The EDIT control's insertion costs about as much as the text it already holds, whatever is
    // inserted: many small insertions into a long text cost many times one large one. The
    // pieces wait here and go in together when the view is to show them.
    FNative->pendingAppend += WideFromAnsi(first);
    if (!second.empty())
        FNative->pendingAppend += WideFromAnsi(second);
}

void TMemo::NativeShowAppended(bool caretToEnd) {
    const HWND edit = WindowOf(this);
    std::wstring &pending = FNative->pendingAppend;
    if (!pending.empty()) {
        // The control inserts where its selection is: at the end for the insertion, then back
        // where the user had it until the whole text is in.
        const TWideSel sel = GetSel(edit);
        const int end = ::GetWindowTextLengthW(edit);
        ::SendMessageW(edit, EM_SETSEL, end, end);
        ::SendMessageW(edit, EM_REPLACESEL, FALSE,
                       reinterpret_cast<LPARAM>(ViewLines(pending).c_str()));
        ::SendMessageW(edit, EM_SETSEL, sel.Start, sel.End);
    }
    pending.clear();
    pending.shrink_to_fit();
    if (!caretToEnd)
        return;
    const int end = ::GetWindowTextLengthW(edit);
    ::SendMessageW(edit, EM_SETSEL, end, end);
    ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

bool TMemo::EndsWithLineBreak() const {
    // Without reading the whole text: the text ends with a line break exactly when its last line
    // is empty (a line broken by word wrap is never empty).
    const HWND edit = WindowOf(this);
    const auto lines = ::SendMessageW(edit, EM_GETLINECOUNT, 0, 0);
    if (lines < 2)
        return false;
    const auto start = ::SendMessageW(edit, EM_LINEINDEX, lines - 1, 0);
    return ::SendMessageW(edit, EM_LINELENGTH, start, 0) == 0;
}

int TMemo::SelStart() const {
    return SelStartOf(WindowOf(this));
}

void TMemo::SetSelStart(int value) {
    SetSelStartOf(WindowOf(this), value);
}

int TMemo::SelLength() const {
    return SelLengthOf(WindowOf(this));
}

void TMemo::SetSelLength(int value) {
    SetSelLengthOf(WindowOf(this), value);
}

AnsiString TMemo::SelText() const {
    return SelTextOf(WindowOf(this));
}

void TMemo::SelectAll() {
    ::SendMessageW(WindowOf(this), EM_SETSEL, 0, -1);
}

void TMemo::ScrollCaretIntoView() {
    ::SendMessageW(WindowOf(this), EM_SCROLLCARET, 0, 0);
}

// TComboBox

namespace {

HWND EditOf(const TComboBox *box) {
    WindowOf(box);
    return box->Native()->keyTarget;
}

// The list of a combo box and its edit field are independent: changing the list leaves the
// edited text, its selection and "no current entry" as they were (emptying the list would clear
// the edit field too).
class TKeepEdit {
public:
    explicit TKeepEdit(HWND edit) : FEdit(edit), FText(WindowText(edit)), FSel(GetSel(edit)) {}
    ~TKeepEdit() {
        if (WindowText(FEdit) != FText) {
            ::SetWindowTextW(FEdit, FText.c_str());
            ::SendMessageW(FEdit, EM_SETSEL, FSel.Start, FSel.End);
        }
    }
    TKeepEdit(const TKeepEdit &) = delete;
    TKeepEdit &operator=(const TKeepEdit &) = delete;

private:
    HWND FEdit;
    std::wstring FText;
    TWideSel FSel;
};

} // namespace

void TComboBox::NativeInsertItems(int index, const AnsiString *items, int count) {
    const HWND combo = WindowOf(this);
    TKeepEdit keep(FNative->keyTarget);
    for (int i = 0; i < count; ++i) {
        const auto at = ::SendMessageW(combo, CB_INSERTSTRING, index + i,
                                       reinterpret_cast<LPARAM>(WideFromAnsi(items[i]).c_str()));
        if (at == CB_ERR || at == CB_ERRSPACE) {
            // What went in of this call goes again, so that the list stays as the program has it.
            for (int j = 0; j < i; ++j)
                ::SendMessageW(combo, CB_DELETESTRING, index, 0);
            throw EStringListError();
        }
    }
}

void TComboBox::NativeDeleteItem(int index) {
    TKeepEdit keep(FNative->keyTarget);
    ::SendMessageW(WindowOf(this), CB_DELETESTRING, index, 0);
}

void TComboBox::NativeClearItems() {
    TKeepEdit keep(FNative->keyTarget);
    ::SendMessageW(WindowOf(this), CB_RESETCONTENT, 0, 0);
}

void TComboBox::CreateHandle() {
    const HWND parent = ParentWindowFor(this);
    if (HandleAllocated())
        return;
    const HWND combo = CreateControlWindow(
        this, parent, L"COMBOBOX", L"", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL | WS_TABSTOP);
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ::GetComboBoxInfo(combo, &info);
    FNative->hwnd = combo;
    FNative->keyTarget = info.hwndItem ? info.hwndItem : combo;
    // No length limit of its own on the edited line.
    ::SendMessageW(combo, CB_LIMITTEXT, 0, 0);
    ::SendMessageW(combo, CB_SETMINVISIBLE, FDropDownCount, 0);
    // Enter has done its work in OnKeyDown/OnKeyPress; the box's own use of it is off (and
    // Alt+Enter does not go on to the menu bar).
    FNative->keyHook = [](WORD key) { return key == VK_RETURN; };
    FNative->charHook = [](wchar_t c) { return c == L'\r'; };
    AttachNative();
}

AnsiString TComboBox::Text() const {
    return AnsiFromWide(WindowText(EditOf(this)));
}

AnsiString TComboBox::CheckedText(char32_t &unheld) const {
    return AnsiFromWide(WindowText(EditOf(this)), unheld);
}

void TComboBox::SetText(const AnsiString &text) {
    ::SetWindowTextW(EditOf(this), WideFromAnsi(text).c_str());
}

int TComboBox::ItemIndex() const {
    return static_cast<int>(::SendMessageW(WindowOf(this), CB_GETCURSEL, 0, 0));
}

void TComboBox::SetItemIndex(int index) {
    const HWND combo = WindowOf(this);
    const auto count = ::SendMessageW(combo, CB_GETCOUNT, 0, 0);
    ::SendMessageW(combo, CB_SETCURSEL, index >= 0 && index < count ? index : -1, 0);
}

int TComboBox::SelStart() const {
    return SelStartOf(EditOf(this));
}

void TComboBox::SetSelStart(int value) {
    SetSelStartOf(EditOf(this), value);
}

int TComboBox::SelLength() const {
    return SelLengthOf(EditOf(this));
}

void TComboBox::SetSelLength(int value) {
    SetSelLengthOf(EditOf(this), value);
}

AnsiString TComboBox::SelText() const {
    return SelTextOf(EditOf(this));
}

void TComboBox::SetDropDownCount(int value) {
    FDropDownCount = value;
    if (HandleAllocated()) {
        ::SendMessageW(FNative->hwnd, CB_SETMINVISIBLE, value, 0);
        SetBounds(FLeft, FTop, FWidth, FHeight);
    }
}

void TComboBox::SetItemHeight(int value) {
    // A drop-down box draws its entries itself at the font's height; the value is kept only.
    FItemHeight = value;
}

bool TComboBox::DroppedDown() const {
    if (!HandleAllocated())
        return false;
    return ::SendMessageW(FNative->hwnd, CB_GETDROPPEDSTATE, 0, 0) != 0;
}

void TComboBox::SetDroppedDown(bool value) {
    ::SendMessageW(WindowOf(this), CB_SHOWDROPDOWN, value, 0);
}

// TButton

void TButton::CreateHandle() {
    const HWND parent = ParentWindowFor(this);
    if (HandleAllocated())
        return;
    FNative->hwnd = CreateControlWindow(this, parent, L"BUTTON", WideFromUtf8(FCaption),
                                        BS_PUSHBUTTON | WS_TABSTOP);
    FNative->commandHook = [this](WORD code) {
        if (code == BN_CLICKED)
            CallGuarded([this] { Click(); });
    };
    // Enter clicks the focused button, as Space does.
    FNative->keyHook = [this](WORD key) {
        if (key != VK_RETURN)
            return false;
        CallGuarded([this] { Click(); });
        return true;
    };
    AttachNative();
}

void TButton::SetCaption(const AnsiString &caption) {
    FCaption = caption;
    if (HandleAllocated())
        ::SetWindowTextW(FNative->hwnd, WideFromUtf8(caption).c_str());
}

// TEdit

void TEdit::CreateHandle() {
    const HWND parent = ParentWindowFor(this);
    if (HandleAllocated())
        return;
    FNative->hwnd = CreateControlWindow(this, parent, L"EDIT", L"", ES_AUTOHSCROLL | WS_TABSTOP,
                                        WS_EX_CLIENTEDGE);
    ::SendMessageW(FNative->hwnd, EM_SETLIMITTEXT, 0, 0);
    // Enter and Escape have done their work in OnKeyDown; a single-line field would only beep.
    FNative->charHook = [](wchar_t c) { return c == L'\r' || c == 27; };
    AttachNative();
}

AnsiString TEdit::Text() const {
    return AnsiFromWide(WindowText(WindowOf(this)));
}

void TEdit::SetText(const AnsiString &text) {
    ::SetWindowTextW(WindowOf(this), WideFromAnsi(text).c_str());
}

AnsiString TEdit::SelText() const {
    return SelTextOf(WindowOf(this));
}

void TEdit::SelectAll() {
    ::SendMessageW(WindowOf(this), EM_SETSEL, 0, -1);
}

// TCheckBox

void TCheckBox::CreateHandle() {
    const HWND parent = ParentWindowFor(this);
    if (HandleAllocated())
        return;
    FNative->hwnd = CreateControlWindow(this, parent, L"BUTTON", WideFromUtf8(FCaption),
                                        BS_AUTOCHECKBOX | WS_TABSTOP);
    ::SendMessageW(FNative->hwnd, BM_SETCHECK, FChecked ? BST_CHECKED : BST_UNCHECKED, 0);
    const HWND hwnd = FNative->hwnd;
    FNative->commandHook = [this, hwnd](WORD code) {
        if (code == BN_CLICKED)
            CallGuarded([&] { Clicked(::SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED); });
    };
    AttachNative();
}

void TCheckBox::SetCaption(const AnsiString &caption) {
    FCaption = caption;
    if (HandleAllocated())
        ::SetWindowTextW(FNative->hwnd, WideFromUtf8(caption).c_str());
}

void TCheckBox::SetChecked(bool value) {
    FChecked = value;
    if (HandleAllocated())
        ::SendMessageW(FNative->hwnd, BM_SETCHECK, value ? BST_CHECKED : BST_UNCHECKED, 0);
}

// TLabel

void TLabel::CreateHandle() {
    const HWND parent = ParentWindowFor(this);
    if (HandleAllocated())
        return;
    FNative->hwnd =
        CreateControlWindow(this, parent, L"STATIC", WideFromUtf8(FCaption), SS_LEFT | SS_NOPREFIX);
    AttachNative();
}

void TLabel::SetCaption(const AnsiString &caption) {
    FCaption = caption;
    if (HandleAllocated())
        ::SetWindowTextW(FNative->hwnd, WideFromUtf8(caption).c_str());
}
