// Win32 backend of the containers: panels and the cool bar are plain windows of the program's
// own classes that draw their bevel (and the cool bar its band's gripper); their children are
// placed by the shared alignment code.
#include "Win32Native.h"

#include "forms/ComCtrls.h"
#include "forms/ExtCtrls.h"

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
