// Win32 backend of the standard controls: TMemo on the Scintilla editing component (its text
// kept as the bytes of the system's code page, so that its positions are the program's byte
// positions; no text limit; every option taken without a new window), TComboBox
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

// The Scintilla window's own messages, sent as any window's are (through the control's
// subclass, like every other message of the view).
sptr_t Sci(HWND view, unsigned message, uptr_t wp = 0, sptr_t lp = 0) {
    return static_cast<sptr_t>(::SendMessageW(view, message, wp, lp));
}

// Scintilla's classes are registered once for the program, before the first view is made.
void RegisterScintilla() {
    static const bool registered = Scintilla_RegisterClasses(Instance()) != 0;
    if (!registered)
        throw EOSError(::GetLastError(), SysErrorMessage(::GetLastError()));
}

// The document's code page: the system's ANSI code page where Scintilla reads it as such (the
// double-byte code pages and UTF-8), else single bytes drawn in the system's character set.
int DocumentCodePage() {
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

// The start of the character that holds byte `pos` of the view's text (the position itself when
// a character starts there): a position given in bytes never splits a character.
Sci_Position CharacterStart(HWND view, Sci_Position pos) {
    const Sci_Position length = Sci(view, SCI_GETLENGTH);
    pos = std::clamp<Sci_Position>(pos, 0, length);
    if (pos == 0 || pos == length)
        return pos;
    const UINT cp = static_cast<UINT>(Sci(view, SCI_GETCODEPAGE));
    if (cp == 0)
        return pos;
    const Sci_Position lineStart = Sci(view, SCI_POSITIONFROMLINE, Sci(view, SCI_LINEFROMPOSITION, pos));
    const auto *bytes = reinterpret_cast<const unsigned char *>(
        Sci(view, SCI_GETRANGEPOINTER, lineStart, pos - lineStart + 1));
    if (cp == CP_UTF8) {
        while (pos > lineStart && (bytes[pos - lineStart] & 0xC0) == 0x80)
            --pos;
        return pos;
    }
    // A double-byte code page is read from the line's start: a trail byte may look like a lead.
    Sci_Position at = lineStart;
    while (at < pos) {
        const Sci_Position next =
            at + (::IsDBCSLeadByteEx(cp, bytes[at - lineStart]) && at + 1 < length ? 2 : 1);
        if (next > pos)
            return at;
        at = next;
    }
    return at;
}

// Whether `text` holds a line break other than CR LF.
bool HasLoneBreak(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\n')
            return true;
        if (c == '\r') {
            if (i + 1 >= text.size() || text[i + 1] != '\n')
                return true;
            ++i;
        }
    }
    return false;
}

// Every line break as CR LF, as the view keeps them (lone LF, which many programs write, and
// lone CR included).
std::string ViewLines(std::string_view text) {
    std::string lines;
    lines.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines += "\r\n";
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            lines += c;
        }
    }
    return lines;
}

// A failure of the view to take text (the component ran out of memory) is the run's error, not
// a view that silently stops growing.
void CheckTookText(HWND view) {
    const sptr_t status = Sci(view, SCI_GETSTATUS);
    if (status == SC_STATUS_OK || status >= SC_STATUS_WARN_START)
        return;
    Sci(view, SCI_SETSTATUS, SC_STATUS_OK);
    throw Exception(status == SC_STATUS_BADALLOC
                        ? "出力の表示にこれ以上のテキストを追加できません (メモリ不足)"
                        : "出力の表示にテキストを追加できません");
}

// Appends bytes at the end of the view's text, as they are.
void AppendBytes(HWND view, std::string_view bytes) {
    if (bytes.empty())
        return;
    Sci(view, SCI_APPENDTEXT, bytes.size(), reinterpret_cast<sptr_t>(bytes.data()));
    CheckTookText(view);
}

// The component sets its scroll bars after every insertion that adds lines, which costs far more
// than the insertion (about a millisecond each under wine, where the bar is drawn at once); a
// view whose window is not shown skips that. While appended pieces go in, the view is marked
// not to be drawn (which it reads as not shown), and its drawing, scroll bars included, comes
// back once when the view is to show them.
void HoldRedraw(HWND view, bool &held) {
    if (held || !(::GetWindowLongPtrW(view, GWL_STYLE) & WS_VISIBLE))
        return;
    ::SendMessageW(view, WM_SETREDRAW, FALSE, 0);
    held = true;
}

void ResumeRedraw(HWND view, bool &held) {
    if (!held)
        return;
    held = false;
    ::SendMessageW(view, WM_SETREDRAW, TRUE, 0);
    ::InvalidateRect(view, nullptr, FALSE);
}

constexpr COLORREF Transparent = 0;

// The view's look and behaviour that stay for its life: the system's colours, the code page,
// CR LF line ends, no undo history, no margins, the keys an edit control does not have.
void SetUpView(HWND view) {
    // The document keeps the bytes and their line starts only: no style byte beside every byte
    // of text (the view draws one style), no undo history.
    const sptr_t document = Sci(view, SCI_CREATEDOCUMENT, 0, SC_DOCUMENTOPTION_STYLES_NONE);
    if (document) {
        Sci(view, SCI_SETDOCPOINTER, 0, document);
        Sci(view, SCI_RELEASEDOCUMENT, 0, document);
    }
    Sci(view, SCI_SETCODEPAGE, DocumentCodePage());
    Sci(view, SCI_SETEOLMODE, SC_EOL_CRLF);
    Sci(view, SCI_SETUNDOCOLLECTION, 0);
    Sci(view, SCI_EMPTYUNDOBUFFER);
    Sci(view, SCI_SETPASTECONVERTENDINGS, 1);
    // Only the messages the program asks for: no notice to the parent for every change.
    Sci(view, SCI_SETMODEVENTMASK, SC_MOD_NONE);
    Sci(view, SCI_SETCOMMANDEVENTS, 0);
    for (int margin = 0; margin < SC_MAX_MARGIN; ++margin)
        Sci(view, SCI_SETMARGINWIDTHN, margin, 0);
    Sci(view, SCI_SETMARGINLEFT, 0, 2);
    // The horizontal scroll range follows the longest line shown, as an edit control's does.
    Sci(view, SCI_SETSCROLLWIDTH, 1);
    Sci(view, SCI_SETSCROLLWIDTHTRACKING, 1);
    Sci(view, SCI_SETENDATLASTLINE, 1);
    // The system's colours, as the edit controls of the window have them.
    Sci(view, SCI_STYLESETFORE, STYLE_DEFAULT, ::GetSysColor(COLOR_WINDOWTEXT));
    Sci(view, SCI_STYLESETBACK, STYLE_DEFAULT, ::GetSysColor(COLOR_WINDOW));
    Sci(view, SCI_STYLECLEARALL);
    Sci(view, SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_BACK,
        ::GetSysColor(COLOR_HIGHLIGHT) | 0xFF000000);
    Sci(view, SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_TEXT,
        ::GetSysColor(COLOR_HIGHLIGHTTEXT) | 0xFF000000);
    Sci(view, SCI_SETELEMENTCOLOUR, SC_ELEMENT_CARET, ::GetSysColor(COLOR_WINDOWTEXT) | 0xFF000000);
    // Tab moves the focus on from the view (the control's character path does that), so the
    // component's own Tab (indent) is off; so are its keys that change lines in ways an edit
    // control does not (cut, duplicate, swap lines, change case) and the zoom keys.
    const int ctrl = SCMOD_CTRL << 16, shift = SCMOD_SHIFT << 16;
    for (const int key : {SCK_TAB, SCK_TAB | shift, 'L' | ctrl, 'L' | ctrl | shift, 'T' | ctrl,
                          'T' | ctrl | shift, 'D' | ctrl, 'U' | ctrl, 'U' | ctrl | shift,
                          SCK_ADD | ctrl, SCK_SUBTRACT | ctrl, SCK_DIVIDE | ctrl})
        Sci(view, SCI_CLEARCMDKEY, key);
    // Only the command box takes dropped files: the component's own drop target goes.
    ::RevokeDragDrop(view);
}

// The form's font for the view, as WM_SETFONT brings it to the other controls: the same face,
// height, weight and character set.
void ApplyFont(HWND view, HFONT font) {
    LOGFONTW lf{};
    if (!font || !::GetObjectW(font, sizeof lf, &lf))
        return;
    const std::wstring face(lf.lfFaceName);
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, face.c_str(), -1, nullptr, 0, nullptr,
                                             nullptr);
    std::string utf8(static_cast<std::size_t>(std::max(length, 1)), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, face.c_str(), -1, utf8.data(), length, nullptr, nullptr);
    // The height in points (hundredths), from the pixels the font has, at the density the
    // component turns points into pixels with: the window's (it learns of a new one after the
    // form has sent the font for it, and then keeps the points), else the screen's.
    int dpi = WindowDpi(view);
    if (dpi <= 0) {
        dpi = ::GetDeviceCaps(TWindowDC().Get(), LOGPIXELSY);
    }
    const int pixels = std::abs(lf.lfHeight);
    if (pixels > 0)
        Sci(view, SCI_STYLESETSIZEFRACTIONAL, STYLE_DEFAULT,
            ::MulDiv(pixels, 72 * SC_FONT_SIZE_MULTIPLIER, dpi > 0 ? dpi : 96));
    Sci(view, SCI_STYLESETFONT, STYLE_DEFAULT, reinterpret_cast<sptr_t>(utf8.c_str()));
    Sci(view, SCI_STYLESETWEIGHT, STYLE_DEFAULT, lf.lfWeight > 0 ? lf.lfWeight : FW_NORMAL);
    Sci(view, SCI_STYLESETCHARACTERSET, STYLE_DEFAULT, lf.lfCharSet);
    Sci(view, SCI_STYLECLEARALL);
}

} // namespace

void TMemo::CreateHandle() {
    const HWND parent = ParentWindowFor(this);
    if (HandleAllocated())
        return;
    RegisterScintilla();
    const HWND view = CreateControlWindow(this, parent, L"Scintilla", L"",
                                          WS_TABSTOP | WS_VSCROLL | WS_HSCROLL, WS_EX_CLIENTEDGE);
    FNative->hwnd = view;
    SetUpView(view);
    // Escape means nothing to the view's text.
    FNative->charHook = [](wchar_t c) { return c == 27; };
    // The component draws with its own fonts: the form's font reaches it as a style, and is
    // what the view answers when asked for its font, as the system's controls do.
    FNative->messageHook = [view, font = HFONT{}](UINT msg, WPARAM wp, LPARAM,
                                                 LRESULT &result) mutable {
        if (msg == WM_GETFONT) {
            result = reinterpret_cast<LRESULT>(font);
            return true;
        }
        if (msg != WM_SETFONT)
            return false;
        font = reinterpret_cast<HFONT>(wp);
        ApplyFont(view, font);
        result = 0;
        return true;
    };
    NativeApplyOptions();
    AttachNative();
}

void TMemo::NativeApplyOptions() {
    if (!HandleAllocated())
        return;
    // The component takes every option at any time: the window stays.
    const HWND view = FNative->hwnd;
    Sci(view, SCI_SETWRAPMODE, FWordWrap ? SC_WRAP_WORD : SC_WRAP_NONE);
    Sci(view, SCI_SETHSCROLLBAR, FScrollBars == ssHorizontal || FScrollBars == ssBoth);
    Sci(view, SCI_SETVSCROLLBAR, FScrollBars == ssVertical || FScrollBars == ssBoth);
    // A hidden selection is one drawn in no colour of its own while the focus is elsewhere; a
    // kept one in the selection's colours, as while the view has the focus.
    if (FHideSelection) {
        Sci(view, SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_INACTIVE_BACK, Transparent);
        Sci(view, SCI_RESETELEMENTCOLOUR, SC_ELEMENT_SELECTION_INACTIVE_TEXT);
    } else {
        Sci(view, SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_INACTIVE_BACK,
            ::GetSysColor(COLOR_HIGHLIGHT) | 0xFF000000);
        Sci(view, SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_INACTIVE_TEXT,
            ::GetSysColor(COLOR_HIGHLIGHTTEXT) | 0xFF000000);
    }
}

AnsiString TMemo::Text() const {
    const HWND view = WindowOf(this);
    const Sci_Position length = Sci(view, SCI_GETLENGTH);
    if (length == 0)
        return {};
    const auto *bytes = reinterpret_cast<const char *>(Sci(view, SCI_GETRANGEPOINTER, 0, length));
    return AnsiString(bytes, static_cast<std::size_t>(length));
}

void TMemo::NativeSetText(const AnsiString &text) {
    const HWND view = WindowOf(this);
    Sci(view, SCI_CLEARALL);
    if (HasLoneBreak(text))
        AppendBytes(view, ViewLines(text));
    else
        AppendBytes(view, text);
}

int TMemo::GetTextLen() const {
    return static_cast<int>(Sci(WindowOf(this), SCI_GETLENGTH));
}

bool TMemo::IsEmpty() const {
    return Sci(WindowOf(this), SCI_GETLENGTH) == 0;
}

void TMemo::NativeAppend(std::string_view first, std::string_view second) {
    // The component's insertion at the end costs about what the inserted text does, whatever the
    // text already there: each piece goes in at once, without a copy when its line breaks are
    // all CR LF already.
    const HWND view = WindowOf(this);
    HoldRedraw(view, FNative->redrawHeld);
    try {
        for (std::string_view piece : {first, second}) {
            if (piece.empty())
                continue;
            if (HasLoneBreak(piece))
                AppendBytes(view, ViewLines(piece));
            else
                AppendBytes(view, piece);
        }
    } catch (...) {
        ResumeRedraw(view, FNative->redrawHeld);
        throw;
    }
}

void TMemo::NativeShowAppended(bool caretToEnd) {
    const HWND view = WindowOf(this);
    ResumeRedraw(view, FNative->redrawHeld);
    if (!caretToEnd)
        return;
    // The caret to the end, and the end into view.
    Sci(view, SCI_GOTOPOS, Sci(view, SCI_GETLENGTH));
}

bool TMemo::EndsWithLineBreak() const {
    const HWND view = WindowOf(this);
    const Sci_Position length = Sci(view, SCI_GETLENGTH);
    return length > 0 && Sci(view, SCI_GETCHARAT, length - 1) == '\n';
}

int TMemo::LineCount() const {
    return static_cast<int>(Sci(WindowOf(this), SCI_GETLINECOUNT));
}

int TMemo::SelStart() const {
    return static_cast<int>(Sci(WindowOf(this), SCI_GETSELECTIONSTART));
}

void TMemo::SetSelStart(int value) {
    const HWND view = WindowOf(this);
    Sci(view, SCI_SETEMPTYSELECTION, CharacterStart(view, std::max(value, 0)));
}

int TMemo::SelLength() const {
    const HWND view = WindowOf(this);
    return static_cast<int>(Sci(view, SCI_GETSELECTIONEND) - Sci(view, SCI_GETSELECTIONSTART));
}

void TMemo::SetSelLength(int value) {
    const HWND view = WindowOf(this);
    const Sci_Position start = Sci(view, SCI_GETSELECTIONSTART);
    const Sci_Position end = CharacterStart(view, start + std::max(value, 0));
    Sci(view, SCI_SETSELECTION, end, start);
}

AnsiString TMemo::SelText() const {
    const HWND view = WindowOf(this);
    const Sci_Position start = Sci(view, SCI_GETSELECTIONSTART);
    const Sci_Position length = Sci(view, SCI_GETSELECTIONEND) - start;
    if (length <= 0)
        return {};
    const auto *bytes =
        reinterpret_cast<const char *>(Sci(view, SCI_GETRANGEPOINTER, start, length));
    return AnsiString(bytes, static_cast<std::size_t>(length));
}

void TMemo::SelectAll() {
    Sci(WindowOf(this), SCI_SELECTALL);
}

void TMemo::ScrollCaretIntoView() {
    Sci(WindowOf(this), SCI_SCROLLCARET);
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
