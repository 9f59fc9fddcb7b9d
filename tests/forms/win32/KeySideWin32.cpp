// The forms tests' keyboard on Windows (under wine): a key stroke is what the keyboard driver
// gives the thread, WM_KEYDOWN and WM_KEYUP posted to the window with the keyboard focus while
// the thread's key state holds the modifiers, handled by the program's own message pump, so that
// its menu shortcuts see the key first and the system's translation makes the character. Error
// boxes are found by a thread timer, which runs inside the box's own modal loop, and closed with
// their OK button.
#include "../KeySide.h"

#include "common/Win32KeyStroke.h"

#include "forms/Forms.h"
#include "forms/win32/Win32Native.h"

#include <windows.h>

#include <algorithm>
#include <iterator>
#include <map>
#include <stdexcept>

namespace keyside {

namespace {

// The thread timers of the error boxes: their actions run from whichever loop turns.
std::map<UINT_PTR, std::function<void()>> &Timers() {
    static std::map<UINT_PTR, std::function<void()>> timers;
    return timers;
}

void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    const auto it = Timers().find(id);
    if (it != Timers().end())
        it->second();
}

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM found) {
    reinterpret_cast<std::vector<HWND> *>(found)->push_back(hwnd);
    return TRUE;
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t cls[64] = {};
    ::GetClassNameW(hwnd, cls, 64);
    return cls;
}

} // namespace

void ProcessEvents() {
    Application->ProcessMessages();
}

bool WaitUntil(const std::function<bool()> &condition, int timeoutMs) {
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    while (!condition()) {
        if (::GetTickCount64() >= deadline)
            return condition();
        // Wakes for the next message, or after a while to look at the condition again.
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
        Application->ProcessMessages();
    }
    return true;
}

void PressKey(WORD key, TShiftState shift) {
    const testkeys::THeldModifiers held(shift);
    HWND target = ::GetFocus();
    if (!target)
        target = ::GetActiveWindow();
    if (!target)
        throw std::logic_error("no window to type into");
    testkeys::PostKeyStroke(target, key, shift);
    ProcessEvents();
}

void TypeAlone(char16_t ch) {
    const HWND target = ::GetFocus();
    if (!target)
        throw std::logic_error("no window to type into");
    ::PostMessageW(target, WM_CHAR, ch, 1);
    ProcessEvents();
}

bool HasKeyboardFocus(TWinControl *control) {
    const HWND focus = ::GetFocus();
    return focus && control->HandleAllocated() && w32::ControlOf(focus) == control;
}

struct TErrorBoxes::TImpl {
    UINT_PTR timer = 0;
    std::vector<AnsiString> texts;
    std::vector<HWND> answered;

    // A message box of this thread: a dialog window with static texts and buttons only.
    void Look() {
        std::vector<HWND> windows;
        ::EnumThreadWindows(::GetCurrentThreadId(), &CollectWindow,
                            reinterpret_cast<LPARAM>(&windows));
        for (HWND box : windows) {
            if (ClassOf(box) != L"#32770" || !::IsWindowVisible(box) ||
                std::find(answered.begin(), answered.end(), box) != answered.end())
                continue;
            std::vector<HWND> children;
            ::EnumChildWindows(box, &CollectWindow, reinterpret_cast<LPARAM>(&children));
            AnsiString text;
            HWND ok = nullptr;
            for (HWND child : children) {
                const std::wstring cls = ClassOf(child);
                if (cls == L"Button" && ::GetDlgCtrlID(child) == IDOK)
                    ok = child;
                else if (cls == L"Static" &&
                         (::GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) != SS_ICON)
                    if (const std::wstring t = w32::WindowText(child); !t.empty())
                        text = w32::AnsiFromWide(t);
            }
            if (!ok)
                continue;
            texts.push_back(text);
            answered.push_back(box);
            ::PostMessageW(ok, BM_CLICK, 0, 0);
        }
    }
};

TErrorBoxes::TErrorBoxes() : FImpl(std::make_unique<TImpl>()) {
    FImpl->timer = ::SetTimer(nullptr, 0, 10, &OnTimer);
    Timers()[FImpl->timer] = [impl = FImpl.get()] { impl->Look(); };
}

TErrorBoxes::~TErrorBoxes() {
    ::KillTimer(nullptr, FImpl->timer);
    Timers().erase(FImpl->timer);
}

std::vector<AnsiString> TErrorBoxes::Texts() const {
    return FImpl->texts;
}

} // namespace keyside
