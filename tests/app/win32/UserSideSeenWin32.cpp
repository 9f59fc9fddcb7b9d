// What the user sees of the window's additions on Windows: the window's own title, the pointer
// the window sets when the mouse is over it, the menu's own entry state, and the controls' text.
#include "UserSideSeen.h"

#include "forms/win32/Win32Native.h"

#include <Scintilla.h>
#include <commctrl.h>

using w32::AnsiFromWide;

namespace user {

AnsiString WindowTitle(TForm *form) {
    return AnsiFromWide(w32::WindowText(form->Handle()));
}

TPointer PointerOver(TWinControl *control) {
    // The window under the middle of the control is asked for its pointer, as the system asks
    // it when the mouse moves there.
    const HWND hwnd = control->Handle();
    RECT r{};
    ::GetClientRect(hwnd, &r);
    POINT middle{r.right / 2, r.bottom / 2};
    HWND under = ::ChildWindowFromPoint(hwnd, middle);
    // ChildWindowFromPoint gives back the control itself when no child covers the point, and null
    // when the point lies outside it (a zero-size client area), so the control is asked then.
    if (!under)
        under = hwnd;
    ::SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                   MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    const HCURSOR shown = ::GetCursor();
    // With a null instance, LoadCursorA returns the system's shared cursor handles, so comparing
    // handles tells them apart; a cursor the program loaded itself comes out as Other.
    if (shown == ::LoadCursorA(nullptr, IDC_ARROW))
        return TPointer::Arrow;
    if (shown == ::LoadCursorA(nullptr, IDC_IBEAM))
        return TPointer::IBeam;
    if (shown == ::LoadCursorA(nullptr, IDC_APPSTARTING))
        return TPointer::BusyWithWork;
    if (shown == ::LoadCursorA(nullptr, IDC_WAIT))
        return TPointer::Busy;
    return TPointer::Other;
}

bool MenuEntryGreyed(TMenuItem *entry) {
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE;
    const TMenuItem *menu = entry->Parent();
    // The entry's place is found by pointer in its parent's items; if it is not there, -1 becomes
    // a huge UINT, the lookup fails, fState stays zero and the result is false.
    int position = -1;
    for (int i = 0; i < menu->Count(); ++i)
        if (menu->Items(i) == entry)
            position = i;
    ::GetMenuItemInfoW(menu->Native()->sub, static_cast<UINT>(position), TRUE, &info);
    return (info.fState & MFS_GRAYED) != 0;
}

std::string MemoTextShown(TMemo *memo) {
    const std::wstring wide = w32::WindowText(memo->Handle());
    // An empty text is returned early, since WideCharToMultiByte fails with a zero length.
    if (wide.empty())
        return {};
    // The first call, with no buffer, returns the UTF-8 byte count; the second fills a string of
    // exactly that size.
    const int length = ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                             nullptr, 0, nullptr, nullptr);
    std::string utf8(static_cast<std::size_t>(length), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(),
                          length, nullptr, nullptr);
    return utf8;
}

namespace {

std::int32_t Rgb(LRESULT colour) {
    const auto c = static_cast<COLORREF>(colour);
    // A COLORREF holds red in its low byte (0x00BBGGRR); this turns it into 0xRRGGBB, so a
    // COLORREF of 0x0000CD gives 0xCD0000, the form the tests compare with.
    return GetRValue(c) << 16 | GetGValue(c) << 8 | GetBValue(c);
}

} // namespace

std::optional<TTextStyle> MemoLookAt(TMemo *memo, int pos) {
    const HWND view = memo->Handle();
    // The view's style number at the position selects which style's settings are read below, so
    // two positions with the same style always look alike.
    const auto style = static_cast<WPARAM>(::SendMessageW(view, SCI_GETSTYLEAT, pos, 0));
    TTextStyle look;
    look.Fore = Rgb(::SendMessageW(view, SCI_STYLEGETFORE, style, 0));
    look.Back = Rgb(::SendMessageW(view, SCI_STYLEGETBACK, style, 0));
    // Bold means a weight of at least FW_BOLD (700), so any heavier weight counts too.
    look.Bold = ::SendMessageW(view, SCI_STYLEGETWEIGHT, style, 0) >= FW_BOLD;
    look.Italic = ::SendMessageW(view, SCI_STYLEGETITALIC, style, 0) != 0;
    look.Underline = ::SendMessageW(view, SCI_STYLEGETUNDERLINE, style, 0) != 0;
    return look;
}

std::optional<std::pair<std::int32_t, std::int32_t>> MemoPlainColours(TMemo *memo) {
    const HWND view = memo->Handle();
    // The default style's colours, foreground first and background second, are what unstyled text
    // is drawn in.
    return std::pair{Rgb(::SendMessageW(view, SCI_STYLEGETFORE, STYLE_DEFAULT, 0)),
                     Rgb(::SendMessageW(view, SCI_STYLEGETBACK, STYLE_DEFAULT, 0))};
}

bool MemoCaretInSight(TMemo *memo) {
    // The place the view draws the caret at (the top of its line), asked of the view itself.
    const HWND view = memo->Handle();
    const auto caret = ::SendMessageW(view, SCI_GETCURRENTPOS, 0, 0);
    const POINT p{static_cast<LONG>(::SendMessageW(view, SCI_POINTXFROMPOSITION, 0, caret)),
                  static_cast<LONG>(::SendMessageW(view, SCI_POINTYFROMPOSITION, 0, caret))};
    RECT r{};
    ::GetClientRect(view, &r);
    // The caret counts as in sight when the top of its line lies in the client area; PtInRect
    // excludes the right and bottom edges.
    return ::PtInRect(&r, p) != FALSE;
}

bool ControlShown(TWinControl *control) {
    return ::IsWindowVisible(control->Handle()) != FALSE;
}

AnsiString LabelText(TLabel *label) {
    return AnsiFromWide(w32::WindowText(label->Handle()));
}

void ClickCheckBox(TCheckBox *box) {
    const HWND hwnd = box->Handle();
    const LPARAM at = MAKELPARAM(6, 8);
    ::PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(hwnd, WM_LBUTTONUP, 0, at);
    ProcessEvents();
}

AnsiString StatusBarText(TStatusBar *bar) {
    const HWND hwnd = bar->Handle();
    const auto length = LOWORD(::SendMessageW(hwnd, SB_GETTEXTLENGTHW, 0, 0));
    // The low word of the answer is the text's length in characters; one more is made room for the
    // terminator, which the resize below removes.
    std::wstring text(length + 1, L'\0');
    ::SendMessageW(hwnd, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text.data()));
    text.resize(length);
    return AnsiFromWide(text);
}

} // namespace user
