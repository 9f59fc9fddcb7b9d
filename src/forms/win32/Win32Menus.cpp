// Win32 backend of menus: a menu entry per TMenuItem with a command id of its own, a popup menu
// once it has sub-entries, the menu bar for the root of a TMainMenu. The shortcut is shown after
// a tab in the entry's text; the keys themselves reach TMainMenu::IsShortCut from the message
// loop (HandleMenuShortcut), so no accelerator table competes with the program's own handling.
#include "Win32Native.h"

#include "forms/Forms.h"

#include <algorithm>
#include <unordered_map>

using namespace w32;

namespace {

std::unordered_map<UINT, TMenuItem *> &ById() {
    static std::unordered_map<UINT, TMenuItem *> items;
    return items;
}

std::unordered_map<HMENU, TMenuItem *> &BySubMenu() {
    static std::unordered_map<HMENU, TMenuItem *> items;
    return items;
}

UINT NewCommandId() {
    // Command ids travel in 16 bits; 0 is no command. Ids of entries that went are used again.
    static UINT next = 100;
    for (int tries = 0; tries < 0xFF00; ++tries) {
        const UINT id = next;
        next = next >= 0xFFFF ? 100 : next + 1;
        if (!ById().count(id))
            return id;
    }
    return 0;
}

bool IsRoot(TMenuItem *item) {
    auto *menu = dynamic_cast<TMainMenu *>(item->Owner());
    return !item->Parent() && menu && menu->Items() == item;
}

// Where an entry stands in the menu that shows it, found by its command id.
int PositionIn(HMENU menu, UINT id) {
    const int count = ::GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_ID;
        if (::GetMenuItemInfoW(menu, static_cast<UINT>(i), TRUE, &info) && info.wID == id)
            return i;
    }
    return -1;
}

// What the native entry shows of an item: text (with the shortcut after a tab), separator,
// check mark, greyed state.
void Describe(TMenuItem *item, MENUITEMINFOW &info, std::wstring &text) {
    info.cbSize = sizeof info;
    info.fMask = MIIM_FTYPE | MIIM_STATE | MIIM_ID | MIIM_STRING;
    info.wID = item->Native()->id;
    if (item->IsLine()) {
        // A separator's "-" is its kind, not a text to draw beside the line.
        info.fType = MFT_SEPARATOR;
        info.fMask &= ~static_cast<UINT>(MIIM_STRING);
        return;
    }
    info.fType = MFT_STRING;
    text = WideFromUtf8(item->Caption());
    if (item->ShortCut())
        text += L"\t" + WideFromUtf8(ShortCutToText(item->ShortCut()));
    info.dwTypeData = text.data();
    info.fState = (item->Checked() ? MFS_CHECKED : 0) | (item->Enabled() ? 0 : MFS_GRAYED);
}

HMENU BuildSubMenu(TMenuItem *item);

// Puts `item`'s entry into `menu` at `position`, with its own menu when it has sub-entries.
void InsertEntry(HMENU menu, TMenuItem *item, int position) {
    MENUITEMINFOW info{};
    std::wstring text;
    Describe(item, info, text);
    if (item->Count() > 0) {
        info.fMask |= MIIM_SUBMENU;
        info.hSubMenu = BuildSubMenu(item);
    }
    ::InsertMenuItemW(menu, static_cast<UINT>(position), TRUE, &info);
    item->Native()->owner = menu;
}

HMENU BuildSubMenu(TMenuItem *item) {
    TMenuItem::TNative *n = item->Native();
    if (n->sub)
        return n->sub;
    n->sub = IsRoot(item) ? ::CreateMenu() : ::CreatePopupMenu();
    BySubMenu()[n->sub] = item;
    for (int i = 0; i < item->Count(); ++i)
        InsertEntry(n->sub, item->Items(i), i);
    return n->sub;
}

// The form showing a menu bar, so that it is drawn again after a change.
void RedrawBarOf(HMENU menu) {
    const auto it = BySubMenu().find(menu);
    if (it == BySubMenu().end() || !IsRoot(it->second))
        return;
    if (TForm *form = static_cast<TMainMenu *>(it->second->Owner())->Form())
        if (form->HandleAllocated())
            ::DrawMenuBar(form->Native()->hwnd);
}

} // namespace

TMenuItem::TNative::~TNative() {
    if (id)
        ById().erase(id);
    if (sub) {
        BySubMenu().erase(sub);
        ::DestroyMenu(sub);
    }
}

void TMenuItem::TNativeDeleter::operator()(TNative *native) const {
    delete native;
}

void TMenuItem::NativeInit() {
    FNative.reset(new TNative);
    FNative->id = NewCommandId();
    if (FNative->id)
        ById()[FNative->id] = this;
}

void TMenuItem::NativeUpdate() {
    if (!FNative || !FNative->owner)
        return;
    const int position = PositionIn(FNative->owner, FNative->id);
    if (position < 0)
        return;
    MENUITEMINFOW info{};
    std::wstring text;
    Describe(this, info, text);
    ::SetMenuItemInfoW(FNative->owner, static_cast<UINT>(position), TRUE, &info);
    RedrawBarOf(FNative->owner);
}

void TMenuItem::NativeInsert(TMenuItem *item) {
    const int position =
        static_cast<int>(std::find(FItems.begin(), FItems.end(), item) - FItems.begin());
    if (FNative->sub) {
        InsertEntry(FNative->sub, item, position);
        RedrawBarOf(FNative->sub);
        return;
    }
    // The first sub-entry of an entry that a menu shows already: it gets its own menu now.
    if (FNative->owner) {
        const int at = PositionIn(FNative->owner, FNative->id);
        if (at < 0)
            return;
        MENUITEMINFOW info{};
        info.cbSize = sizeof info;
        info.fMask = MIIM_SUBMENU;
        info.hSubMenu = BuildSubMenu(this);
        ::SetMenuItemInfoW(FNative->owner, static_cast<UINT>(at), TRUE, &info);
    }
    // Otherwise the menu is made, whole, when it is first shown.
}

void TMenuItem::NativeRemove(TMenuItem *item) {
    TNative *n = item->FNative.get();
    if (!n || !n->owner)
        return;
    const int position = PositionIn(n->owner, n->id);
    // The entry leaves the menu; its own menu stays with it (RemoveMenu destroys nothing).
    if (position >= 0)
        ::RemoveMenu(n->owner, static_cast<UINT>(position), MF_BYPOSITION);
    RedrawBarOf(n->owner);
    n->owner = nullptr;
}

namespace w32 {

HMENU MenuBarOf(TMenuItem *root) {
    return BuildSubMenu(root);
}

bool DispatchMenuCommand(UINT id) {
    const auto it = ById().find(id);
    if (it == ById().end())
        return false;
    TMenuItem *item = it->second;
    CallGuarded([item] { item->Click(); });
    return true;
}

void MenuPopup(HMENU menu) {
    const auto it = BySubMenu().find(menu);
    if (it == BySubMenu().end())
        return;
    TMenuItem *item = it->second;
    CallGuarded([item] { item->DoPopup(); });
}

} // namespace w32
