// Win32 backend of the standard controls: TMemo on the Scintilla editing component's window
// (its set-up and use are ScintillaView.cpp's; here its creation, font and messages), TComboBox
// on a drop-down COMBOBOX whose edit field is subclassed so that the program sees its keys first,
// TButton on a push BUTTON. Byte positions of the code page are converted to and from the
// controls' UTF-16 positions here.
#include "Win32Native.h"

#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "rtl/SysUtils.h"

#include <Scintilla.h>
#include <commctrl.h>
#include <ole2.h>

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

// Scintilla's classes are registered once for the program, before the first view is made.
void RegisterScintilla() {
    static const bool registered = Scintilla_RegisterClasses(Instance()) != 0;
    if (!registered)
        throw EOSError(::GetLastError(), SysErrorMessage(::GetLastError()));
}

// The form's font for the view, as WM_SETFONT brings it to the other controls: the same face,
// height, weight and character set, on the view's default style.
void ApplyFont(HWND view, HFONT font) {
    LOGFONTW lf{};
    if (!font || !::GetObjectW(font, sizeof lf, &lf))
        return;
    const std::wstring face(lf.lfFaceName);
    const int length =
        ::WideCharToMultiByte(CP_UTF8, 0, face.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(std::max(length, 1)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, face.c_str(), -1, utf8.data(), length, nullptr, nullptr);
    // The height in points (hundredths), from the pixels the font has, at the density the
    // component turns points into pixels with: the window's (it learns of a new one after the
    // form has sent the font for it, and then keeps the points), else the screen's.
    int dpi = WindowDpi(view);
    if (dpi <= 0) {
        dpi = ::GetDeviceCaps(TWindowDC().Get(), LOGPIXELSY);
    }
    const auto sci = [view](unsigned message, WPARAM wp, LPARAM lp) {
        ::SendMessageW(view, message, wp, lp);
    };
    const int pixels = std::abs(lf.lfHeight);
    if (pixels > 0)
        sci(SCI_STYLESETSIZEFRACTIONAL, STYLE_DEFAULT,
            ::MulDiv(pixels, 72 * SC_FONT_SIZE_MULTIPLIER, dpi > 0 ? dpi : 96));
    sci(SCI_STYLESETFONT, STYLE_DEFAULT, reinterpret_cast<LPARAM>(utf8.c_str()));
    sci(SCI_STYLESETWEIGHT, STYLE_DEFAULT, lf.lfWeight > 0 ? lf.lfWeight : FW_NORMAL);
    sci(SCI_STYLESETCHARACTERSET, STYLE_DEFAULT, lf.lfCharSet);
}

} // namespace

std::intptr_t TMemo::Sci(unsigned message, std::uintptr_t wParam, std::intptr_t lParam) const {
    // Sent as any window's messages are (through the control's subclass, like every other
    // message of the view).
    return static_cast<std::intptr_t>(::SendMessageW(WindowOf(this), message, wParam, lParam));
}

TMemo::TViewColours TMemo::NativeColours() const {
    return {::GetSysColor(COLOR_WINDOWTEXT), ::GetSysColor(COLOR_WINDOW),
            ::GetSysColor(COLOR_HIGHLIGHT), ::GetSysColor(COLOR_HIGHLIGHTTEXT)};
}

int TMemo::NativeCodePage() const {
    // The system's ANSI code page where Scintilla reads it as such (the double-byte code pages
    // and UTF-8), else single bytes drawn in the system's character set.
    switch (const UINT acp = ::GetACP()) {
    case 932:
    case 936:
    case 949:
    case 950:
    case 1361:
    case CP_UTF8:
        return static_cast<int>(acp);
    default:
        return 0;
    }
}

void TMemo::NativeHoldRedraw(bool hold) {
    // The component sets its scroll bars after every insertion that adds lines, which costs far
    // more than the insertion (about a millisecond each under wine, where the bar is drawn at
    // once); a view whose window is not shown skips that. While appended pieces go in, the view
    // is marked not to be drawn (which it reads as not shown), and its drawing, scroll bars
    // included, comes back once when the view is to show them.
    const HWND view = FNative->hwnd;
    bool &held = FNative->redrawHeld;
    if (!view || hold == held)
        return;
    if (hold) {
        if (!(::GetWindowLongPtrW(view, GWL_STYLE) & WS_VISIBLE))
            return;
        ::SendMessageW(view, WM_SETREDRAW, FALSE, 0);
        held = true;
    } else {
        held = false;
        ::SendMessageW(view, WM_SETREDRAW, TRUE, 0);
        ::InvalidateRect(view, nullptr, FALSE);
    }
}

void TMemo::CreateHandle() {
    const HWND parent = ParentWindowFor(this);
    if (HandleAllocated())
        return;
    RegisterScintilla();
    const HWND view = CreateControlWindow(this, parent, L"Scintilla", L"",
                                          WS_TABSTOP | WS_VSCROLL | WS_HSCROLL, WS_EX_CLIENTEDGE);
    FNative->hwnd = view;
    SetUpView();
    // Only the command box takes dropped files: the component's own drop target goes.
    ::RevokeDragDrop(view);
    // Escape means nothing to the view's text.
    FNative->charHook = [](wchar_t c) { return c == 27; };
    // The component draws with its own fonts: the form's font reaches it as its default style,
    // and is what the view answers when asked for its font, as the system's controls do.
    FNative->messageHook = [this, view, font = HFONT{}](UINT msg, WPARAM wp, LPARAM,
                                                        LRESULT &result) mutable {
        if (msg == WM_GETFONT) {
            result = reinterpret_cast<LRESULT>(font);
            return true;
        }
        if (msg != WM_SETFONT)
            return false;
        font = reinterpret_cast<HFONT>(wp);
        ApplyFont(view, font);
        DefineStyles();
        result = 0;
        return true;
    };
    NativeApplyOptions();
    AttachNative();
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
