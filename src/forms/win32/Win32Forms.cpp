// Win32 backend of forms and the application object: an overlapped window per form (menu bar,
// outer bounds as the settings keep them), the close box and log-off routed through the close
// query, the message loop with menu shortcuts, work queued for the loop, and the message boxes
// of the error display.
#include "Win32Native.h"

#include "forms/Forms.h"
#include "forms/Menus.h"
#include "rtl/SysUtils.h"

#include <commctrl.h>

#include <algorithm>
#include <deque>
#include <limits>

using namespace w32;

namespace {

// The parking window runs what TApplication::Queue asked for when it receives this.
constexpr UINT RunQueuedMessage = WM_APP + 1;

std::deque<std::function<void()>> &Queued() {
    static std::deque<std::function<void()>> queued;
    return queued;
}

LRESULT CALLBACK ParkingProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (msg == RunQueuedMessage) {
        // What is queued while these run waits for the next turn.
        std::deque<std::function<void()>> now;
        now.swap(Queued());
        for (std::function<void()> &f : now)
            f();
        return 0;
    }
    return ::DefWindowProcW(hwnd, msg, wp, lp);
}

const wchar_t *const ParkingClass = L"QuellunParking";

HWND FormWindow(const TForm *form) {
    return form->HandleAllocated() ? form->Native()->hwnd : nullptr;
}

// The outer rectangle the settings speak of: the window's, and its restored one while it is
// minimized (the placement gives that in work-area coordinates).
RECT OuterRect(HWND hwnd) {
    RECT r{};
    if (::IsIconic(hwnd)) {
        WINDOWPLACEMENT placement{};
        placement.length = sizeof placement;
        ::GetWindowPlacement(hwnd, &placement);
        r = placement.rcNormalPosition;
        MONITORINFO info{};
        info.cbSize = sizeof info;
        if (::GetMonitorInfoW(::MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &info))
            ::OffsetRect(&r, info.rcWork.left - info.rcMonitor.left,
                         info.rcWork.top - info.rcMonitor.top);
        return r;
    }
    ::GetWindowRect(hwnd, &r);
    return r;
}

// The work area of the screen that shows most of `b` (the primary screen when none does).
TWindowBounds WorkAreaFor(const TWindowBounds &b) {
    using Wide = long long;
    const auto clampInt = [](Wide v) {
        return static_cast<LONG>(std::clamp<Wide>(v, std::numeric_limits<LONG>::min(),
                                                  std::numeric_limits<LONG>::max()));
    };
    const RECT r{b.Left, b.Top, clampInt(Wide{b.Left} + b.Width), clampInt(Wide{b.Top} + b.Height)};
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!::GetMonitorInfoW(::MonitorFromRect(&r, MONITOR_DEFAULTTOPRIMARY), &info))
        return {0, 0, b.Width, b.Height};
    const RECT &a = info.rcWork;
    return {a.left, a.top, a.right - a.left, a.bottom - a.top};
}

} // namespace

namespace w32 {

int WindowDpi(HWND hwnd) {
    using TGetDpiForWindow = UINT(WINAPI *)(HWND);
    static const auto getDpiForWindow = reinterpret_cast<TGetDpiForWindow>(reinterpret_cast<void *>(
        ::GetProcAddress(::GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    return getDpiForWindow ? static_cast<int>(getDpiForWindow(hwnd)) : 0;
}

const wchar_t *const FormClass = L"QuellunForm";
const wchar_t *const PanelClass = L"QuellunPanel";
const wchar_t *const CoolBarClass = L"QuellunCoolBar";

HINSTANCE Instance() {
    return ::GetModuleHandleW(nullptr);
}

void RegisterClasses() {
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    INITCOMMONCONTROLSEX controls{};
    controls.dwSize = sizeof controls;
    controls.dwICC = ICC_STANDARD_CLASSES | ICC_WIN95_CLASSES;
    ::InitCommonControlsEx(&controls);
    // The program's icon is the first icon resource of the executable, where it has one.
    HICON icon = ::LoadIconW(Instance(), MAKEINTRESOURCEW(1));
    if (!icon)
        icon = ::LoadIconA(nullptr, IDI_APPLICATION);
    const auto add = [&](const wchar_t *name, WNDPROC proc, UINT style, HICON classIcon) {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.style = style;
        wc.lpfnWndProc = proc;
        wc.hInstance = Instance();
        wc.hIcon = classIcon;
        wc.hIconSm = classIcon;
        wc.hCursor = ::LoadCursorA(nullptr, IDC_ARROW);
        wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
        wc.lpszClassName = name;
        ::RegisterClassExW(&wc);
    };
    // Every window of a control is subclassed by the backend; its class needs no procedure of
    // its own beyond the system's default.
    add(FormClass, &::DefWindowProcW, CS_DBLCLKS, icon);
    add(PanelClass, &::DefWindowProcW, CS_HREDRAW | CS_VREDRAW, nullptr);
    add(CoolBarClass, &::DefWindowProcW, CS_HREDRAW | CS_VREDRAW, nullptr);
    add(ParkingClass, &ParkingProc, 0, nullptr);
}

HWND ParkingWindow() {
    static HWND parking = nullptr;
    if (!parking || !::IsWindow(parking)) {
        RegisterClasses();
        parking = ::CreateWindowExW(0, ParkingClass, L"Quellun", WS_POPUP, 0, 0, 0, 0, nullptr,
                                    nullptr, Instance(), nullptr);
    }
    return parking;
}

} // namespace w32

int ScreenPixelsPerInch() {
    const int ppi = ::GetDeviceCaps(TWindowDC().Get(), LOGPIXELSY);
    return ppi > 0 ? ppi : TForm::DesignPixelsPerInch;
}

// TForm

void TForm::CreateHandle() {
    RegisterClasses();
    const HWND hwnd = ::CreateWindowExW(0, FormClass, WideFromAnsi(FCaption).c_str(),
                                        WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, FLeft, FTop, FWidth,
                                        FHeight, nullptr, nullptr, Instance(), nullptr);
    if (!hwnd)
        throw EOSError(::GetLastError(), SysErrorMessage(::GetLastError()));
    FNative->hwnd = hwnd;
    FNative->messageHook = [this](UINT msg, WPARAM wp, LPARAM lp, LRESULT &result) {
        switch (msg) {
        case WM_CLOSE:
            // The close box, Alt+F4 and the system menu ask the form; it hides itself when it
            // may close.
            CallGuarded([this] { Close(); });
            result = 0;
            return true;
        case WM_QUERYENDSESSION:
            // Log-off asks whether the program may end.
            result = Application ? Application->QueryEndSession() : TRUE;
            return true;
        case WM_ACTIVATE:
        case WM_SETFOCUS:
            // The window's keyboard goes to the control that had it, not to the window itself.
            if (msg == WM_ACTIVATE && (LOWORD(wp) == WA_INACTIVE || HIWORD(wp)))
                return false;
            if (FActiveControl && FActiveControl->HandleAllocated() &&
                ::IsWindowVisible(FActiveControl->Native()->hwnd)) {
                ::SetFocus(FocusWindowOf(FActiveControl->Native()));
                result = 0;
                return true;
            }
            return false;
        case WM_COMMAND:
            if (lp == 0 && HIWORD(wp) == 0) {
                DispatchMenuCommand(LOWORD(wp));
                result = 0;
                return true;
            }
            return false;
        case WM_INITMENUPOPUP:
            if (!HIWORD(lp))
                MenuPopup(reinterpret_cast<HMENU>(wp));
            return false;
        case WM_DPICHANGED: {
            // The window went to a monitor of another density, or the monitor's scale changed:
            // the layout and the fonts follow, and the window takes the rectangle the system
            // suggests for the new density (which keeps it under the pointer while it is
            // dragged across).
            const RECT suggested = *reinterpret_cast<const RECT *>(lp);
            CallGuarded([&] {
                ChangeDensity(HIWORD(wp));
                SetBounds(suggested.left, suggested.top, suggested.right - suggested.left,
                          suggested.bottom - suggested.top);
            });
            result = 0;
            return true;
        }
        case WM_SIZE:
            if (FNative->showPending && wp != SIZE_MINIMIZED) {
                FNative->showPending = false;
                DoShow();
            }
            return false;
        default:
            return false;
        }
    };
    NativeSetMenu();
    AttachNative();
}

void TForm::NativeSetCaption() {
    if (const HWND hwnd = FormWindow(this))
        ::SetWindowTextW(hwnd, WideFromAnsi(FCaption).c_str());
}

void TForm::NativeSetMenu() {
    const HWND hwnd = FormWindow(this);
    if (!hwnd)
        return;
    ::SetMenu(hwnd, FMenu ? MenuBarOf(FMenu->Items()) : nullptr);
    ::DrawMenuBar(hwnd);
    AlignControls();
}

int TForm::Left() const {
    if (const HWND hwnd = FormWindow(this))
        return OuterRect(hwnd).left;
    return FLeft;
}

int TForm::Top() const {
    if (const HWND hwnd = FormWindow(this))
        return OuterRect(hwnd).top;
    return FTop;
}

int TForm::Width() const {
    if (const HWND hwnd = FormWindow(this)) {
        const RECT r = OuterRect(hwnd);
        return r.right - r.left;
    }
    return FWidth;
}

int TForm::Height() const {
    if (const HWND hwnd = FormWindow(this)) {
        const RECT r = OuterRect(hwnd);
        return r.bottom - r.top;
    }
    return FHeight;
}

void TForm::NativePlaceWindow() {
    if (const HWND hwnd = FormWindow(this))
        ::SetWindowPos(hwnd, nullptr, FLeft, FTop, FWidth, FHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

int TForm::ClientWidth() const {
    if (const HWND hwnd = FormWindow(this)) {
        RECT r{};
        ::GetClientRect(hwnd, &r);
        return r.right;
    }
    return FWidth;
}

int TForm::ClientHeight() const {
    if (const HWND hwnd = FormWindow(this)) {
        RECT r{};
        ::GetClientRect(hwnd, &r);
        return r.bottom;
    }
    return FHeight;
}

void TForm::SetVisible(bool value) {
    FVisible = value;
    const HWND hwnd = Handle();
    if (!value) {
        FNative->showPending = false;
        ::ShowWindow(hwnd, SW_HIDE);
        return;
    }
    if (::IsWindowVisible(hwnd))
        return;
    // Bounds that would not fit the screen (huge, far away, saved while maximized) are brought
    // onto its work area before the window appears.
    const TWindowBounds asked{Left(), Top(), Width(), Height()};
    const TWindowBounds fitted = FitToWorkArea(asked, WorkAreaFor(asked));
    if (!(fitted == asked))
        SetBounds(fitted.Left, fitted.Top, fitted.Width, fitted.Height);
    // The layout was made for the system's density; a window that starts on a monitor of
    // another one is laid out for that monitor. Its bounds stay as they were asked for.
    if (const int dpi = WindowDpi(hwnd); dpi > 0)
        ChangeDensity(dpi);
    const int show = FWindowState == wsMaximized   ? SW_SHOWMAXIMIZED
                     : FWindowState == wsMinimized ? SW_SHOWMINNOACTIVE
                                                   : SW_SHOWNORMAL;
    ::ShowWindow(hwnd, show);
    ::UpdateWindow(hwnd);
    AlignControls();
    if (show == SW_SHOWMINNOACTIVE)
        FNative->showPending = true;
    else
        DoShow();
}

TWindowState TForm::WindowState() const {
    if (const HWND hwnd = FormWindow(this)) {
        if (::IsIconic(hwnd))
            return wsMinimized;
        if (::IsZoomed(hwnd))
            return wsMaximized;
        return wsNormal;
    }
    return FWindowState;
}

void TForm::SetWindowState(TWindowState state) {
    FWindowState = state;
    const HWND hwnd = FormWindow(this);
    if (!hwnd || !::IsWindowVisible(hwnd))
        return;
    ::ShowWindow(hwnd, state == wsMaximized   ? SW_MAXIMIZE
                       : state == wsMinimized ? SW_MINIMIZE
                                              : SW_RESTORE);
}

// TApplication

struct TApplication::TImpl {};

TApplication::TImpl *TApplication::NewImpl() {
    return new TImpl;
}

void TApplication::TImplDeleter::operator()(TImpl *impl) const {
    delete impl;
}

void TApplication::NativeRelease() {
    DestroyComponents();
}

void TApplication::NativeQueue(std::function<void()> f) {
    Queued().push_back(std::move(f));
    ::PostMessageW(ParkingWindow(), RunQueuedMessage, 0, 0);
}

void TApplication::NativeInitialize(int &, char **) {
    RegisterClasses();
    ParkingWindow();
    // The window state the program was started in (a shortcut set to "maximized", or start /min).
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    ::GetStartupInfoW(&startup);
    if (startup.dwFlags & STARTF_USESHOWWINDOW) {
        switch (startup.wShowWindow) {
        case SW_SHOWMAXIMIZED:
            FStartState = wsMaximized;
            break;
        case SW_SHOWMINNOACTIVE:
        case SW_SHOWMINIMIZED:
        case SW_MINIMIZE:
            FStartState = wsMinimized;
            break;
        default:
            break;
        }
    }
}

void TApplication::NativeFinalize() {}

void TApplication::NativeRun() {
    MSG msg;
    while (!FTerminated) {
        const BOOL got = ::GetMessageW(&msg, nullptr, 0, 0);
        if (got == 0 || got == -1) {
            FTerminated = true;
            break;
        }
        PumpOne(msg);
    }
}

void TApplication::NativeQuit() {
    // The main loop looks at Terminated after each message; this one wakes it.
    ::PostMessageW(ParkingWindow(), WM_NULL, 0, 0);
}

void TApplication::ProcessMessages() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            FTerminated = true;
            break;
        }
        PumpOne(msg);
    }
}

void TApplication::ProcessMessagesExceptInput() {
    // Painting, timers, posted work and what other threads send; the keyboard and the mouse
    // wait in the queue. Bounded: a window that never validated what it paints would be handed
    // WM_PAINT for ever.
    MSG msg;
    for (int handled = 0;
         handled < 1000 &&
         ::PeekMessageW(&msg, nullptr, 0, 0,
                        PM_REMOVE | PM_QS_PAINT | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE);
         ++handled) {
        if (msg.message == WM_QUIT) {
            FTerminated = true;
            break;
        }
        PumpOne(msg);
    }
}

void TApplication::WaitForHandles(const std::vector<std::intptr_t> &handles, int timeoutMs) {
    // The system's own wait for objects and the window's messages together; the messages are
    // handled as they come, until an object is signalled or the time is up.
    std::vector<HANDLE> objects;
    for (const std::intptr_t h : handles)
        objects.push_back(reinterpret_cast<HANDLE>(h));
    const auto count = static_cast<DWORD>(objects.size());
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(std::max(timeoutMs, 0));
    for (;;) {
        const ULONGLONG now = ::GetTickCount64();
        const DWORD left =
            timeoutMs < 0 ? INFINITE : static_cast<DWORD>(now < deadline ? deadline - now : 0);
        const DWORD result =
            ::MsgWaitForMultipleObjects(count, objects.data(), FALSE, left, QS_ALLINPUT);
        if (result != WAIT_OBJECT_0 + count)
            return;
        ProcessMessages();
    }
}

int TApplication::NativeMessageBox(const AnsiString &Text, const AnsiString &Caption,
                                   unsigned Flags) {
    // The box belongs to the window the user works in, which it holds still until answered.
    HWND owner = ::GetActiveWindow();
    if (!owner && FMainForm && FMainForm->HandleAllocated() &&
        ::IsWindowVisible(FMainForm->Native()->hwnd))
        owner = FMainForm->Native()->hwnd;
    return ::MessageBoxW(owner, WideFromUtf8(Text).c_str(), WideFromAnsi(Caption).c_str(), Flags);
}
