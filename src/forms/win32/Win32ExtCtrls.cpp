// Win32 backend of the containers: panels and the cool bar are plain windows of the program's
// own classes that draw their bevel (and the cool bar its band's gripper); their children are
// placed by the shared alignment code. The status bar is the system's common control.
#include "Win32Native.h"

#include "forms/ComCtrls.h"
#include "forms/ExtCtrls.h"

#include <commctrl.h>

using namespace w32;

namespace {

// Draws the raised bevel of a container (and the gripper of a cool bar band before each band's
// control) over the background the class brush has painted.
bool PaintContainer(HWND hwnd, UINT msg, bool gripper) {
    if (msg != WM_PAINT)
        return false;
    const TPaintDC paint(hwnd);
    RECT r{};
    ::GetClientRect(hwnd, &r);
    ::DrawEdge(paint.Get(), &r, BDR_RAISEDINNER, BF_RECT);
    if (gripper) {
        RECT grip{2, 2, 5, r.bottom - 2};
        ::DrawEdge(paint.Get(), &grip, BDR_RAISEDINNER, BF_RECT);
    }
    return true;
}

} // namespace

void TPanel::CreateHandle() {
    const HWND parent = ParentWindowFor(this);
    if (HandleAllocated())
        return;
    // The caption lies behind the children on the window, so it is not drawn at all.
    FNative->hwnd = CreateControlWindow(this, parent, PanelClass, L"", WS_CLIPCHILDREN);
    const HWND hwnd = FNative->hwnd;
    FNative->messageHook = [hwnd](UINT msg, WPARAM, LPARAM, LRESULT &result) {
        result = 0;
        return PaintContainer(hwnd, msg, false);
    };
    AttachNative();
}

void TCoolBar::CreateHandle() {
    const HWND parent = ParentWindowFor(this);
    if (HandleAllocated())
        return;
    FNative->hwnd = CreateControlWindow(this, parent, CoolBarClass, L"", WS_CLIPCHILDREN);
    const HWND hwnd = FNative->hwnd;
    FNative->messageHook = [hwnd](UINT msg, WPARAM, LPARAM, LRESULT &result) {
        result = 0;
        return PaintContainer(hwnd, msg, true);
    };
    AttachNative();
}

void TStatusBar::CreateHandle() {
    const HWND parent = ParentWindowFor(this);
    if (HandleAllocated())
        return;
    // Placed by the shared alignment code like every other control, not by the bar itself at
    // the bottom of its parent; and without a grip, as it lies along the view.
    FNative->hwnd = CreateControlWindow(this, parent, STATUSCLASSNAMEW, L"",
                                        CCS_NOPARENTALIGN | CCS_NORESIZE | CCS_NODIVIDER);
    AttachNative();
    NativeApplyTexts();
}

void TStatusBar::NativeApplyTexts() {
    // The bar's one part holds the text; screen readers read the bar's parts.
    ::SendMessageW(FNative->hwnd, SB_SETTEXTW, 0,
                   reinterpret_cast<LPARAM>(WideFromUtf8(FSimpleText).c_str()));
}
