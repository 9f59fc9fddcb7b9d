// A key stroke as the keyboard driver gives it to the thread (Windows tests under wine): down and
// up posted to a window while the thread's key state holds the modifiers, so that GetKeyState and
// the translation of keys into characters see them when the message loop handles the keys.
#pragma once

#include "forms/Controls.h"

#include <windows.h>

#include <algorithm>
#include <iterator>

namespace testkeys {

// Holds the modifier keys in the thread's keyboard state while it lives, as a user holding them
// down does.
class THeldModifiers {
public:
    explicit THeldModifiers(TShiftState shift) {
        ::GetKeyboardState(FSaved);
        BYTE state[256];
        std::copy(std::begin(FSaved), std::end(FSaved), state);
        const auto hold = [&](int vk, bool down) { state[vk] = down ? 0x80 : 0; };
        hold(VK_SHIFT, shift & ssShift);
        hold(VK_LSHIFT, shift & ssShift);
        hold(VK_CONTROL, shift & ssCtrl);
        hold(VK_LCONTROL, shift & ssCtrl);
        hold(VK_MENU, shift & ssAlt);
        hold(VK_LMENU, shift & ssAlt);
        ::SetKeyboardState(state);
    }
    ~THeldModifiers() { ::SetKeyboardState(FSaved); }
    THeldModifiers(const THeldModifiers &) = delete;
    THeldModifiers &operator=(const THeldModifiers &) = delete;

private:
    BYTE FSaved[256];
};

inline bool IsExtendedKey(WORD key) {
    switch (key) {
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_INSERT:
    case VK_DELETE:
        return true;
    default:
        return false;
    }
}

// Posts the stroke of `key` to `target`. The caller holds the modifiers (THeldModifiers) until
// its message loop has handled the two messages. With Alt held (and no Ctrl) the keys are
// "system" keys, meant for the menu bar.
inline void PostKeyStroke(HWND target, WORD key, TShiftState shift) {
    const UINT scan = ::MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    LPARAM lp = 1 | (static_cast<LPARAM>(scan) << 16);
    if (IsExtendedKey(key))
        lp |= 1 << 24;
    const bool system = (shift & ssAlt) && !(shift & ssCtrl);
    if (system)
        lp |= 1 << 29;
    ::PostMessageW(target, system ? WM_SYSKEYDOWN : WM_KEYDOWN, key, lp);
    ::PostMessageW(target, system ? WM_SYSKEYUP : WM_KEYUP, key,
                   lp | (static_cast<LPARAM>(1) << 30) | (static_cast<LPARAM>(1) << 31));
}

} // namespace testkeys
