// Win32 backend of TWinControl: one window per control, created on first use inside the
// parent's window; focus, keys and resizing delivered to the control as messages; Tab moving the
// focus along the form's tab order; and menu shortcuts taken from the message loop before any
// control sees the key, as accelerators are. What the program does with a key is decided by
// TWinControl::KeyStroke; this file only turns the window's messages into its calls.
#include "Win32Native.h"

#include "forms/Forms.h"
#include "forms/StdCtrls.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <map>
#include <vector>

using namespace w32;

namespace {

const wchar_t *const ControlProp = L"Quellun.Control";
const wchar_t *const OldProcProp = L"Quellun.WndProc";

// True while `hwnd` still belongs to `control` (a handler may have destroyed either).
bool StillBound(HWND hwnd, TWinControl *control) {
    return ::IsWindow(hwnd) && ::GetPropW(hwnd, ControlProp) == control;
}

// The system makes a combo box's field as high as its font needs, inside borders that do not
// grow with the screen's density; the box would then not scale with the rest of the layout (21
// pixels at 96 dots per inch and 28 at 144 under wine, where the layout says 20 and 30). Its
// field takes the height that the layout's `height` leaves within the borders instead. The
// window is measured after the change and the field corrected once: wine's field comes out two
// pixels higher than it was asked to be.
void FitComboFieldHeight(HWND combo, int height) {
    const auto windowHeight = [combo] {
        RECT r{};
        ::GetWindowRect(combo, &r);
        return static_cast<int>(r.bottom - r.top);
    };
    int now = windowHeight();
    int field = static_cast<int>(::SendMessageW(combo, CB_GETITEMHEIGHT, WPARAM(-1), 0));
    if (field <= 0)
        return;
    for (int tries = 0; tries < 2 && now != height; ++tries) {
        field += height - now;
        if (field <= 0)
            return;
        ::SendMessageW(combo, CB_SETITEMHEIGHT, WPARAM(-1), field);
        now = windowHeight();
    }
}

LRESULT CALLBACK ControlProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    const auto old = reinterpret_cast<WNDPROC>(::GetPropW(hwnd, OldProcProp));
    if (msg == WM_NCDESTROY) {
        ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        ::RemovePropW(hwnd, OldProcProp);
        ::RemovePropW(hwnd, ControlProp);
        return ::CallWindowProcW(old, hwnd, msg, wp, lp);
    }
    auto *ctl = static_cast<TWinControl *>(::GetPropW(hwnd, ControlProp));
    if (!ctl || !ctl->HandleAllocated())
        return ::CallWindowProcW(old, hwnd, msg, wp, lp);
    TWinControl::TNative *n = ctl->Native();
    LRESULT result = 0;
    if (n->messageHook && n->messageHook(msg, wp, lp, result))
        return result;
    switch (msg) {
    case WM_SETFOCUS: {
        const LRESULT r = ::CallWindowProcW(old, hwnd, msg, wp, lp);
        // A combo box hands the focus on to its edit field; the control has it once that has.
        if (hwnd == FocusWindowOf(n) && StillBound(hwnd, ctl))
            ctl->FocusChanged(true);
        return r;
    }
    case WM_KILLFOCUS: {
        const HWND next = reinterpret_cast<HWND>(wp);
        // The focus moving inside the control (a combo box to its edit field) is no change.
        if (hwnd == FocusWindowOf(n) && ControlOf(next) != ctl)
            ctl->FocusChanged(false);
        break;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        WORD key = static_cast<WORD>(wp);
        // The character, if the key types one, comes later as WM_CHAR.
        if (!ctl->KeyStroke(key, w32::ShiftNow(), AnsiString()))
            return 0;
        if (n->keyHook && n->keyHook(key))
            return 0;
        break;
    }
    case WM_SYSCHAR:
        // Alt with a key the control has used (Alt+Enter in the command box) must not reach the
        // menu bar as an access key that does not exist, which would only beep.
        if (n->charHook && n->charHook(static_cast<wchar_t>(wp)))
            return 0;
        break;
    case WM_CHAR: {
        const auto c = static_cast<wchar_t>(wp);
        if (IS_HIGH_SURROGATE(c)) {
            n->pendingHighSurrogate = c;
            return 0;
        }
        std::wstring chars(1, c);
        if (IS_LOW_SURROGATE(c) && n->pendingHighSurrogate)
            chars.insert(chars.begin(), n->pendingHighSurrogate);
        n->pendingHighSurrogate = 0;
        const auto passOn = [&] {
            LRESULT r = 0;
            for (wchar_t x : chars)
                r = ::CallWindowProcW(old, hwnd, WM_CHAR, x, lp);
            return r;
        };
        bool exact = false;
        const AnsiString ch = w32::AnsiFromWide(chars, &exact);
        // A character the code page has no bytes for is the edit field's alone: the program's
        // character path takes only what it can hold.
        if (!exact)
            return passOn();
        WORD noKey = 0;
        if (!ctl->KeyStroke(noKey, w32::ShiftNow(), ch))
            return 0;
        if (n->charHook && n->charHook(c))
            return 0;
        return passOn();
    }
    case WM_COMMAND:
        if (lp) {
            // A notification from a child control's window, for that control.
            TWinControl *child = ControlOf(reinterpret_cast<HWND>(lp));
            if (child && child != ctl) {
                if (child->HandleAllocated() && child->Native()->commandHook)
                    child->Native()->commandHook(HIWORD(wp));
                return 0;
            }
            // Otherwise a part of this control speaking to it (a combo box's list and edit
            // field), which the control's own procedure needs: the list's change of selection
            // is what puts the chosen entry into the edit field.
        }
        break;
    case WM_SETCURSOR:
        // The program's pointer over the control's windows; the system's own elsewhere (the
        // borders, the scroll bars).
        if (ctl->Cursor() != crDefault && LOWORD(lp) == HTCLIENT) {
            ::SetCursor(::LoadCursorA(nullptr, IDC_APPSTARTING));
            return TRUE;
        }
        break;
    case WM_SIZE:
        if (hwnd == n->hwnd) {
            const LRESULT r = ::CallWindowProcW(old, hwnd, msg, wp, lp);
            CallGuarded([&] { ctl->AlignControls(); });
            return r;
        }
        break;
    default:
        break;
    }
    return ::CallWindowProcW(old, hwnd, msg, wp, lp);
}

} // namespace

namespace w32 {

TWinControl *ControlOf(HWND hwnd) {
    while (hwnd) {
        if (auto *c = static_cast<TWinControl *>(::GetPropW(hwnd, ControlProp)))
            return c;
        // A window of its own (a dialog over a form) belongs to no control of the form.
        if (!(::GetWindowLongPtrW(hwnd, GWL_STYLE) & WS_CHILD))
            return nullptr;
        hwnd = ::GetParent(hwnd);
    }
    return nullptr;
}

void Bind(HWND hwnd, TWinControl *control) {
    ::SetPropW(hwnd, ControlProp, control);
    if (!::GetPropW(hwnd, OldProcProp)) {
        const auto old = reinterpret_cast<WNDPROC>(
            ::SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlProc)));
        ::SetPropW(hwnd, OldProcProp, reinterpret_cast<HANDLE>(old));
    }
}

TShiftState ShiftNow() {
    TShiftState s = 0;
    if (::GetKeyState(VK_SHIFT) < 0)
        s |= ssShift;
    if (::GetKeyState(VK_CONTROL) < 0)
        s |= ssCtrl;
    if (::GetKeyState(VK_MENU) < 0)
        s |= ssAlt;
    if (::GetKeyState(VK_LBUTTON) < 0)
        s |= ssLeft;
    if (::GetKeyState(VK_RBUTTON) < 0)
        s |= ssRight;
    if (::GetKeyState(VK_MBUTTON) < 0)
        s |= ssMiddle;
    return s;
}

HWND ParentWindowFor(TWinControl *control) {
    if (TWinControl *parent = control->Parent())
        return parent->Handle();
    return ParkingWindow();
}

HWND CreateControlWindow(TWinControl *control, HWND parent, const wchar_t *windowClass,
                         const std::wstring &text, DWORD style, DWORD exStyle) {
    if (control->Visible() && control->Parent())
        style |= WS_VISIBLE;
    const HWND hwnd = ::CreateWindowExW(
        exStyle, windowClass, text.c_str(), style | WS_CHILD | WS_CLIPSIBLINGS, control->Left(),
        control->Top(), control->Width(), control->Height(), parent, nullptr, Instance(), nullptr);
    if (!hwnd)
        throw EOSError(::GetLastError(), SysErrorMessage(::GetLastError()));
    return hwnd;
}

bool HandleMenuShortcut(const MSG &msg) {
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN)
        return false;
    const auto key = static_cast<WORD>(msg.wParam);
    auto *form = dynamic_cast<TForm *>(ControlOf(::GetAncestor(msg.hwnd, GA_ROOT)));
    if (!form)
        return false;
    return form->IsShortCut(key, ShiftNow());
}

void PumpOne(MSG &msg) {
    if (HandleMenuShortcut(msg))
        return;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
}

} // namespace w32

TWinControl::TNative *TWinControl::NewNative() {
    return new TNative;
}

void TWinControl::TNativeDeleter::operator()(TNative *native) const {
    delete native;
}

HWND TWinControl::NativeHandle() const {
    return FNative->hwnd;
}

bool TWinControl::HandleAllocated() const {
    return FNative && FNative->hwnd;
}

void TWinControl::CreateHandle() {
    const HWND parent = ParentWindowFor(this);
    if (HandleAllocated())
        return;
    FNative->hwnd = CreateControlWindow(this, parent, PanelClass, L"", WS_CLIPCHILDREN);
    AttachNative();
}

void TWinControl::NativeBind() {
    Bind(FNative->hwnd, this);
    if (FNative->keyTarget && FNative->keyTarget != FNative->hwnd)
        Bind(FNative->keyTarget, this);
}

void TWinControl::NativeSetCursor() {
    if (!HandleAllocated())
        return;
    // The pointer changes when the mouse next moves; over the control now, it changes at once.
    POINT at{};
    if (!::GetCursorPos(&at))
        return;
    const HWND under = ::WindowFromPoint(at);
    if (under && ControlOf(under) == this)
        ::SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                       MAKELPARAM(::SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(at.x, at.y)),
                                  WM_MOUSEMOVE));
}

void TWinControl::NativeDestroy() {
    const HWND hwnd = FNative->hwnd;
    const HWND keyTarget = FNative->keyTarget;
    FNative->hwnd = nullptr;
    FNative->keyTarget = nullptr;
    FNative->keyHook = nullptr;
    FNative->charHook = nullptr;
    FNative->messageHook = nullptr;
    FNative->commandHook = nullptr;
    FNative->pendingHighSurrogate = 0;
    FNative->showPending = false;
    if (!hwnd)
        return;
    // The messages of the window's end (focus leaving it, its destruction) are the system's
    // own from here on: the control is going.
    ::RemovePropW(hwnd, ControlProp);
    if (keyTarget)
        ::RemovePropW(keyTarget, ControlProp);
    // A window's menu would go with the window; the menu belongs to the TMainMenu.
    if (dynamic_cast<TForm *>(this))
        ::SetMenu(hwnd, nullptr);
    ::DestroyWindow(hwnd);
}

void TWinControl::NativeSetParent() {
    const HWND parent = ParentWindowFor(this);
    if (::GetParent(FNative->hwnd) != parent)
        ::SetParent(FNative->hwnd, parent);
}

void TWinControl::NativeSetBounds() {
    if (!HandleAllocated())
        return;
    if (auto *form = dynamic_cast<TForm *>(this)) {
        form->NativePlaceWindow();
        return;
    }
    int height = FHeight;
    // A drop-down combo box's window reaches down over its list: the height it is given is the
    // field's and the list's together, the list showing DropDownCount entries.
    if (auto *combo = dynamic_cast<TComboBox *>(this)) {
        const auto item = ::SendMessageW(FNative->hwnd, CB_GETITEMHEIGHT, 0, 0);
        height +=
            static_cast<int>(std::max<LRESULT>(item, 1)) * std::max(combo->DropDownCount(), 1) + 2;
    }
    ::SetWindowPos(FNative->hwnd, nullptr, FLeft, FTop, FWidth, height,
                   SWP_NOZORDER | SWP_NOACTIVATE);
    if (dynamic_cast<TComboBox *>(this))
        FitComboFieldHeight(FNative->hwnd, FHeight);
}

void TWinControl::NativeSetVisible() {
    if (!HandleAllocated() || dynamic_cast<TForm *>(this))
        return;
    // A control without a parent has no place to show in.
    if (FParent)
        ::ShowWindow(FNative->hwnd, FVisible ? SW_SHOWNA : SW_HIDE);
}

void TWinControl::NativeApplyAccessibleName() {
    // Not given to the window yet: screen readers name the Windows controls from their own
    // captions and the view from the component's window class.
}

void TWinControl::NativeApplyFont() {
    if (!HandleAllocated())
        return;
    // Windows hand no font on to their children: each control gets the font it has in the
    // layer, its own or its parent's.
    const TFont font = Font();
    if (!font.Name.empty() || font.Height > 0) {
        ::SendMessageW(FNative->hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(FontFor(font)), TRUE);
        // A combo box has sized its field for the font: back to the layout's height.
        if (dynamic_cast<TComboBox *>(this))
            FitComboFieldHeight(FNative->hwnd, FHeight);
    }
    for (TControl *c : FControls)
        if (auto *child = dynamic_cast<TWinControl *>(c); child && child->ParentFont())
            child->NativeApplyFont();
}

void TWinControl::NativeTabOrderChanged() {
    // The Tab key follows the layer's tab order (GetTabOrderList), not the windows' order.
}

int TWinControl::ClientWidth() const {
    return FWidth;
}
int TWinControl::ClientHeight() const {
    return FHeight;
}

void TWinControl::Repaint() {
    const HWND hwnd = Handle();
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

void TWinControl::NativeSetFocus(bool) {
    const HWND hwnd = Handle();
    const HWND root = ::GetAncestor(hwnd, GA_ROOT);
    if (::IsWindowVisible(root) && ::GetActiveWindow() != root)
        ::SetActiveWindow(root);
    ::SetFocus(FocusWindowOf(FNative.get()));
}

bool TWinControl::Focused() const {
    if (!HandleAllocated())
        return false;
    const HWND focus = ::GetFocus();
    return focus && (focus == FNative->hwnd || focus == FNative->keyTarget);
}

TWinControl *FindFocusedControl() {
    return ControlOf(::GetFocus());
}
