// The user side of the window tests on Windows (under wine on a private X server). Keys are the
// messages a keyboard gives the thread: WM_KEYDOWN and WM_KEYUP posted to the window with the
// keyboard focus, with the thread's key state holding the modifiers meanwhile, so that the
// message loop's own translation makes the characters and its menu shortcuts see the keys first.
// Message boxes and the save dialog are found by timers that run inside the dialogs' own modal
// loops and answered by clicks on their buttons, as a user answers them. A menu is opened and an
// entry chosen with the messages the system's menu sends the window.
#include "UserSideWin32.h"
#include "UserSide.h"
#include "common/Win32KeyStroke.h"

#include "forms/win32/Win32Native.h"

#include <Scintilla.h>
#include <commctrl.h>
#include <commdlg.h>
#include <dlgs.h>

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <stdexcept>

using w32::AnsiFromWide;
using w32::WideFromAnsi;

namespace user {

namespace {

HWND WindowOf(TWinControl *c) {
    return c->Handle();
}

// Where the keyboard goes: the focused window; else the active window, or the main form's.
HWND KeyboardTarget() {
    if (const HWND focus = ::GetFocus())
        return focus;
    if (const HWND active = ::GetActiveWindow())
        return active;
    if (Application && Application->MainForm())
        return WindowOf(Application->MainForm());
    throw std::logic_error("no window to type into");
}

// One key stroke: down and up, as the keyboard driver posts them to the focused window.
void Stroke(WORD key, TShiftState shift) {
    const testkeys::THeldModifiers held(shift);
    const HWND target = KeyboardTarget();
    testkeys::PostKeyStroke(target, key, shift);
    ProcessEvents();
}

// The character's own key where the keyboard has one (letters, digits, the ASCII signs);
// other characters come as an input method delivers them, as characters without a key.
void TypeCharacter(const std::wstring &ch) {
    if (ch.size() == 1 && ch[0] >= 0x20 && ch[0] < 0x7F) {
        const SHORT mapped = ::VkKeyScanW(ch[0]);
        if (mapped != -1) {
            TShiftState shift = 0;
            if (HIBYTE(mapped) & 1)
                shift |= ssShift;
            if (HIBYTE(mapped) & 2)
                shift |= ssCtrl;
            if (HIBYTE(mapped) & 4)
                shift |= ssAlt;
            Stroke(LOBYTE(mapped), shift);
            return;
        }
    }
    const HWND target = KeyboardTarget();
    for (wchar_t c : ch)
        ::PostMessageW(target, WM_CHAR, c, 1);
    ProcessEvents();
}

// The timers of the tests: a thread timer calls its action from whichever message loop runs
// (the program's, a message box's, the save dialog's).
std::map<UINT_PTR, std::function<void()>> &Timers() {
    static std::map<UINT_PTR, std::function<void()>> timers;
    return timers;
}

void CALLBACK OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
    const auto it = Timers().find(id);
    if (it == Timers().end())
        return;
    // A copy: the action may end the timer (or another one) while it runs.
    const std::function<void()> action = it->second;
    action();
}

UINT_PTR StartTimer(int intervalMs, std::function<void()> action) {
    const UINT_PTR id =
        ::SetTimer(nullptr, 0, static_cast<UINT>(std::max(intervalMs, 1)), &OnTimer);
    if (!id)
        throw std::runtime_error("no timer");
    Timers()[id] = std::move(action);
    return id;
}

void StopTimer(UINT_PTR id) {
    ::KillTimer(nullptr, id);
    Timers().erase(id);
}

BOOL CALLBACK CollectDialog(HWND hwnd, LPARAM found) {
    wchar_t cls[16] = {};
    ::GetClassNameW(hwnd, cls, 16);
    if (std::wstring(cls) == L"#32770" && ::IsWindowVisible(hwnd))
        reinterpret_cast<std::vector<HWND> *>(found)->push_back(hwnd);
    return TRUE;
}

BOOL CALLBACK CollectWindow(HWND hwnd, LPARAM found) {
    reinterpret_cast<std::vector<HWND> *>(found)->push_back(hwnd);
    return TRUE;
}

// The visible dialog windows ("#32770") of this thread.
std::vector<HWND> Dialogs() {
    std::vector<HWND> found;
    ::EnumThreadWindows(::GetCurrentThreadId(), &CollectDialog, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::vector<HWND> Children(HWND parent) {
    std::vector<HWND> found;
    ::EnumChildWindows(parent, &CollectWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::wstring ClassOf(HWND hwnd) {
    wchar_t cls[64] = {};
    ::GetClassNameW(hwnd, cls, 64);
    return cls;
}

// A click on a button of a dialog, as the mouse gives it.
void ClickDialogButton(HWND button) {
    ::PostMessageW(button, BM_CLICK, 0, 0);
}

// The save dialog's field for the file name: the edit field of its name box (cmb13, an
// extended combo box whose parts carry the same id) or its plain name field (edt1).
HWND FileNameField(HWND dialog) {
    for (HWND child : Children(dialog)) {
        const int id = ::GetDlgCtrlID(child);
        if ((id == cmb13 || id == edt1) && ClassOf(child) == L"Edit")
            return child;
    }
    return nullptr;
}

// The menu of the form's menu bar that holds `entry`, and the position of that menu in the bar.
std::pair<HMENU, int> BarMenuOf(TMenuItem *menu) {
    TMenuItem *root = menu->Parent();
    if (!root)
        throw std::logic_error("not a menu of the menu bar: " + menu->Caption());
    for (int i = 0; i < root->Count(); ++i)
        if (root->Items(i) == menu)
            return {menu->Native()->sub, i};
    throw std::logic_error("the menu is not on the bar: " + menu->Caption());
}

HWND FormOfMenu(TMenuItem *menu) {
    // The entries belong to the form that made them; the main menu owns the root entry alone.
    TMenuItem *root = menu;
    while (root->Parent())
        root = root->Parent();
    auto *main = dynamic_cast<TMainMenu *>(root->Owner());
    if (!main || main->Items() != root || !main->Form())
        throw std::logic_error("the menu is not on a form: " + menu->Caption());
    return WindowOf(main->Form());
}

// Opens a menu of the bar as the system does when its title is clicked: the window hears that
// the menu is entered and that this menu opens (and draws its entries after that).
void OpenMenu(TMenuItem *menu) {
    const auto [popup, position] = BarMenuOf(menu);
    if (!popup)
        throw std::runtime_error("the menu has no entries: " + menu->Caption());
    const HWND form = FormOfMenu(menu);
    ::SendMessageW(form, WM_ENTERMENULOOP, FALSE, 0);
    ::SendMessageW(form, WM_INITMENU, reinterpret_cast<WPARAM>(::GetMenu(form)), 0);
    ::SendMessageW(form, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup),
                   MAKELPARAM(position, FALSE));
}

void CloseMenu(TMenuItem *menu) {
    const HWND form = FormOfMenu(menu);
    ::SendMessageW(form, WM_UNINITMENUPOPUP, reinterpret_cast<WPARAM>(menu->Native()->sub), 0);
    ::SendMessageW(form, WM_EXITMENULOOP, FALSE, 0);
}

AnsiString MenuText(HMENU menu, UINT position) {
    wchar_t text[512] = {};
    ::GetMenuStringW(menu, position, text, 512, MF_BYPOSITION);
    return AnsiFromWide(text);
}

} // namespace

void PrepareProcess() {}

void ProcessEvents() {
    MSG msg;
    while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        w32::PumpOne(msg);
}

bool WaitUntil(const std::function<bool()> &condition, int timeoutMs) {
    const ULONGLONG deadline = ::GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    for (;;) {
        ProcessEvents();
        if (condition())
            return true;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline)
            return condition();
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE,
                                    static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 10)),
                                    QS_ALLINPUT);
    }
}

struct TWindowTimer::TImpl {
    UINT_PTR id = 0;
};

TWindowTimer::TWindowTimer(int intervalMs, std::function<void()> action)
    : FImpl(std::make_unique<TImpl>()) {
    FImpl->id = StartTimer(intervalMs, std::move(action));
}

TWindowTimer::~TWindowTimer() {
    StopTimer(FImpl->id);
}

void TypeText(const AnsiString &text) {
    const std::wstring wide = WideFromAnsi(text);
    for (std::size_t i = 0; i < wide.size();) {
        const std::size_t n = IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() ? 2 : 1;
        TypeCharacter(wide.substr(i, n));
        i += n;
    }
}

void TypeWideText(const std::wstring &wide) {
    for (std::size_t i = 0; i < wide.size();) {
        const std::size_t n = IS_HIGH_SURROGATE(wide[i]) && i + 1 < wide.size() ? 2 : 1;
        TypeCharacter(wide.substr(i, n));
        i += n;
    }
}

void PasteWideText(const std::wstring &text) {
    const std::size_t bytes = (text.size() + 1) * sizeof(wchar_t);
    const HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes);
    if (!block)
        throw std::runtime_error("no memory for the clipboard");
    std::memcpy(::GlobalLock(block), text.c_str(), bytes);
    ::GlobalUnlock(block);
    if (!::OpenClipboard(nullptr)) {
        ::GlobalFree(block);
        throw std::runtime_error("the clipboard does not open");
    }
    ::EmptyClipboard();
    if (!::SetClipboardData(CF_UNICODETEXT, block))
        ::GlobalFree(block);
    ::CloseClipboard();
    Stroke('V', ssCtrl);
}

void PressKey(WORD key, TShiftState shift) {
    Stroke(key, shift);
}

void ClickButton(TButton *button) {
    const HWND hwnd = WindowOf(button);
    RECT r{};
    ::GetClientRect(hwnd, &r);
    const LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
    ::PostMessageW(hwnd, WM_LBUTTONDOWN, MK_LBUTTON, at);
    ::PostMessageW(hwnd, WM_LBUTTONUP, 0, at);
    ProcessEvents();
}

void ClickCloseBox(TForm *form) {
    // What a click on the close box comes to: the system command that closes the window.
    ::PostMessageW(WindowOf(form), WM_SYSCOMMAND, SC_CLOSE, 0);
    ProcessEvents();
}

void ChooseMenuEntry(TMenuItem *entry) {
    TMenuItem *menu = entry->Parent();
    OpenMenu(menu);
    // The entry as the opened menu shows it: a greyed one cannot be chosen.
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE | MIIM_ID;
    const HMENU popup = menu->Native()->sub;
    int position = -1;
    for (int i = 0; i < menu->Count(); ++i)
        if (menu->Items(i) == entry)
            position = i;
    const bool got = ::GetMenuItemInfoW(popup, static_cast<UINT>(position), TRUE, &info);
    CloseMenu(menu);
    if (got && !(info.fState & MFS_GRAYED))
        ::PostMessageW(FormOfMenu(menu), WM_COMMAND, MAKEWPARAM(info.wID, 0), 0);
    ProcessEvents();
}

void OpenAndCloseMenu(TMenuItem *menu) {
    OpenMenu(menu);
    CloseMenu(menu);
    ProcessEvents();
}

void ChooseFromDropDown(TComboBox *box, int index) {
    box->SetFocus();
    PressKey(VK_F4);
    if (!box->DroppedDown())
        throw std::runtime_error("the drop-down list did not open");
    const HWND combo = WindowOf(box);
    for (int steps = 0; ::SendMessageW(combo, CB_GETCURSEL, 0, 0) != index; ++steps) {
        if (steps > box->Items().Count())
            throw std::runtime_error("the drop-down list's highlight does not reach the entry");
        PressKey(::SendMessageW(combo, CB_GETCURSEL, 0, 0) < index ? VK_DOWN : VK_UP);
    }
    // Enter would reach the box itself, whose key-down handler runs the line (the list leaves the
    // keyboard with the edit field); F4 closes the list, keeping the entry its highlight put
    // into the text.
    PressKey(VK_F4);
    if (box->DroppedDown())
        throw std::runtime_error("the drop-down list did not close");
}

// Message boxes

struct TMessageBoxWatcher::TImpl {
    UINT_PTR timer = 0;
    std::vector<TShownBox> shown;
    std::vector<HWND> answered;

    void Look() {
        for (HWND box : Dialogs()) {
            if (std::find(answered.begin(), answered.end(), box) != answered.end())
                continue;
            // A message box: static texts, one of them its icon, and push buttons, nothing else
            // (a file dialog has lists and fields).
            TShownBox seen;
            seen.Title = AnsiFromWide(w32::WindowText(box));
            std::vector<HWND> buttons;
            bool other = false;
            for (HWND child : Children(box)) {
                if (!::IsWindowVisible(child))
                    continue;
                const std::wstring cls = ClassOf(child);
                if (cls == L"Button") {
                    buttons.push_back(child);
                } else if (cls == L"Static") {
                    const LONG_PTR style = ::GetWindowLongPtrW(child, GWL_STYLE);
                    if ((style & SS_TYPEMASK) == SS_ICON) {
                        const auto icon =
                            reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
                        seen.StopIcon = icon && icon == ::LoadIconA(nullptr, IDI_HAND);
                    } else if (const std::wstring t = w32::WindowText(child); !t.empty()) {
                        seen.Text = AnsiFromWide(t);
                    }
                } else {
                    other = true;
                }
            }
            if (other || buttons.empty())
                continue;
            HWND ok = nullptr;
            for (HWND b : buttons)
                if (::GetDlgCtrlID(b) == IDOK)
                    ok = b;
            seen.OnlyOk = buttons.size() == 1 && ok;
            shown.push_back(seen);
            answered.push_back(box);
            ClickDialogButton(ok ? ok : buttons.front());
        }
    }
};

TMessageBoxWatcher::TMessageBoxWatcher() : FImpl(std::make_unique<TImpl>()) {
    FImpl->timer = StartTimer(10, [impl = FImpl.get()] { impl->Look(); });
}

TMessageBoxWatcher::~TMessageBoxWatcher() {
    StopTimer(FImpl->timer);
}

std::vector<TShownBox> TMessageBoxWatcher::Shown() const {
    return FImpl->shown;
}

void TMessageBoxWatcher::Clear() {
    FImpl->shown.clear();
}

// The save dialog

struct TSaveDialogAnswer::TImpl {
    AnsiString fileName;
    UINT_PTR timer = 0;
    bool seen = false;
    AnsiString folderShown;
    // The dialog answered, and when: one that is still there a while later did not take the
    // name (it asks again or refused it), and is cancelled so that the test goes on to fail
    // instead of waiting for ever.
    HWND answered = nullptr;
    ULONGLONG answeredAt = 0;

    void Look() {
        if (seen) {
            if (answered && ::IsWindow(answered) && ::IsWindowVisible(answered) &&
                ::GetTickCount64() - answeredAt > 5000) {
                ADD_FAILURE() << "the save dialog did not take the name " << fileName;
                ClickDialogButton(::GetDlgItem(answered, IDCANCEL));
                answered = nullptr;
            }
            return;
        }
        for (HWND dialog : Dialogs()) {
            const HWND field = FileNameField(dialog);
            if (!field)
                continue;
            seen = true;
            answered = dialog;
            answeredAt = ::GetTickCount64();
            wchar_t folder[MAX_PATH * 4] = {};
            if (::SendMessageW(dialog, CDM_GETFOLDERPATH, MAX_PATH * 4,
                               reinterpret_cast<LPARAM>(folder)) > 0)
                folderShown = AnsiFromWide(folder);
            if (fileName.empty()) {
                ClickDialogButton(::GetDlgItem(dialog, IDCANCEL));
                return;
            }
            // A click into the name field, all of it selected, the name typed over it, then the
            // Save button.
            ::SetFocus(field);
            ::SendMessageW(field, EM_SETSEL, 0, -1);
            for (wchar_t c : WideFromAnsi(fileName))
                ::PostMessageW(field, WM_CHAR, c, 1);
            ClickDialogButton(::GetDlgItem(dialog, IDOK));
            return;
        }
    }
};

TSaveDialogAnswer::TSaveDialogAnswer(const AnsiString &fileName)
    : FImpl(std::make_unique<TImpl>()) {
    FImpl->fileName = fileName;
    FImpl->timer = StartTimer(10, [impl = FImpl.get()] { impl->Look(); });
}

TSaveDialogAnswer::~TSaveDialogAnswer() {
    StopTimer(FImpl->timer);
}

bool TSaveDialogAnswer::Seen() const {
    return FImpl->seen;
}

AnsiString TSaveDialogAnswer::FolderShown() const {
    return FImpl->folderShown;
}

// What the windows show

bool WindowShown(TForm *form) {
    return ::IsWindowVisible(WindowOf(form));
}

bool HasKeyboardFocus(TWinControl *control) {
    const HWND hwnd = WindowOf(control);
    const HWND focus = ::GetFocus();
    return focus && (focus == hwnd || focus == control->Native()->keyTarget);
}

TWindowBounds OuterBounds(TForm *form) {
    RECT r{};
    ::GetWindowRect(WindowOf(form), &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

TWindowBounds WorkArea() {
    RECT r{};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

AnsiString ButtonText(TButton *button) {
    return AnsiFromWide(w32::WindowText(WindowOf(button)));
}

std::vector<TShownMenu> MenuBar(TForm *form) {
    std::vector<TShownMenu> menus;
    const HMENU bar = ::GetMenu(WindowOf(form));
    const int count = ::GetMenuItemCount(bar);
    for (int i = 0; i < count; ++i) {
        TShownMenu menu{MenuText(bar, static_cast<UINT>(i)), {}};
        if (const HMENU popup = ::GetSubMenu(bar, i)) {
            const int entries = ::GetMenuItemCount(popup);
            for (int j = 0; j < entries; ++j) {
                MENUITEMINFOW info{};
                info.cbSize = sizeof info;
                info.fMask = MIIM_FTYPE;
                ::GetMenuItemInfoW(popup, static_cast<UINT>(j), TRUE, &info);
                const bool separator = info.fType & MFT_SEPARATOR;
                menu.Entries.push_back(
                    {separator ? AnsiString() : MenuText(popup, static_cast<UINT>(j)), separator});
            }
        }
        menus.push_back(std::move(menu));
    }
    return menus;
}

bool MemoWordWrap(TMemo *memo) {
    return ::SendMessageW(WindowOf(memo), SCI_GETWRAPMODE, 0, 0) != SC_WRAP_NONE;
}

TScrollStyle MemoScrollBars(TMemo *memo) {
    // The bars the view shows when its text needs them.
    const bool h = ::SendMessageW(WindowOf(memo), SCI_GETHSCROLLBAR, 0, 0) != 0;
    const bool v = ::SendMessageW(WindowOf(memo), SCI_GETVSCROLLBAR, 0, 0) != 0;
    return h && v ? ssBoth : h ? ssHorizontal : v ? ssVertical : ssNone;
}

int MemoLineCount(TMemo *memo) {
    // The lines the view lays out, each ended by a line break (not the rows word wrap makes of
    // them), asked of the view.
    return static_cast<int>(::SendMessageW(WindowOf(memo), SCI_GETLINECOUNT, 0, 0));
}

int DropDownRows(TComboBox *box) {
    return static_cast<int>(::SendMessageW(WindowOf(box), CB_GETMINVISIBLE, 0, 0));
}

} // namespace user
