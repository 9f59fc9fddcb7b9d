// The toolkit-independent part of menus: the entry tree, shortcuts and their texts, entries
// bound to actions, and the shortcut search the backends call for every key.
#include "Menus.h"
#include "ActnList.h"
#include "Forms.h"

#include <algorithm>

// Only the key's low byte is kept, and the modifiers go to the bits above it. For example, Key 'S'
// (0x53) with ssCtrl gives 0x53 | 0x4000 = 0x4053.
TShortCut ShortCut(WORD Key, TShiftState Shift) {
    TShortCut sc = Key & 0x00FF;
    if (Shift & ssShift)
        sc |= scShift;
    if (Shift & ssCtrl)
        sc |= scCtrl;
    if (Shift & ssAlt)
        sc |= scAlt;
    return sc;
}

// This reverses ShortCut for display. For example, 0x4053 gives "Ctrl+S". A key that has no name
// here gives an empty text, whatever modifiers come with it.
AnsiString ShortCutToText(TShortCut shortCut) {
    const WORD key = shortCut & 0x00FF;
    if (key == 0)
        return "";
    AnsiString name;
    // Digits and capital letters name themselves. VK_F1 through VK_F1+23 become "F1" through
    // "F24".
    if ((key >= '0' && key <= '9') || (key >= 'A' && key <= 'Z'))
        name = AnsiString(1, static_cast<char>(key));
    else if (key >= VK_F1 && key < VK_F1 + 24)
        name = "F" + std::to_string(key - VK_F1 + 1);
    else {
        switch (key) {
        case VK_CANCEL:
            name = "Break";
            break;
        case VK_BACK:
            name = "BkSp";
            break;
        case VK_TAB:
            name = "Tab";
            break;
        case VK_RETURN:
            name = "Enter";
            break;
        case VK_ESCAPE:
            name = "Esc";
            break;
        case VK_SPACE:
            name = "Space";
            break;
        case VK_PRIOR:
            name = "PgUp";
            break;
        case VK_NEXT:
            name = "PgDn";
            break;
        case VK_END:
            name = "End";
            break;
        case VK_HOME:
            name = "Home";
            break;
        case VK_LEFT:
            name = "Left";
            break;
        case VK_UP:
            name = "Up";
            break;
        case VK_RIGHT:
            name = "Right";
            break;
        case VK_DOWN:
            name = "Down";
            break;
        case VK_INSERT:
            name = "Ins";
            break;
        case VK_DELETE:
            name = "Del";
            break;
        default:
            return "";
        }
    }
    // Modifiers are always written in the order Shift, Ctrl, Alt. For example, scShift|scCtrl with
    // VK_F1+4 gives "Shift+Ctrl+F5".
    AnsiString text;
    if (shortCut & scShift)
        text += "Shift+";
    if (shortCut & scCtrl)
        text += "Ctrl+";
    if (shortCut & scAlt)
        text += "Alt+";
    return text + name;
}

// TMenuItem

TMenuItem::TMenuItem(TComponent *AOwner) : TComponent(AOwner) {
    NativeInit();
}

TMenuItem::~TMenuItem() {
    // The sub-entries go with their entry; then it leaves its own parent and its action, so
    // neither keeps an entry that no longer exists.
    while (!FItems.empty())
        delete FItems.back();
    if (FParentItem)
        FParentItem->Remove(this);
    if (FAction)
        FAction->RemoveClient(this);
}

void TMenuItem::SetCaption(const AnsiString &caption) {
    FCaption = caption;
    NativeUpdate();
}

void TMenuItem::SetShortCut(TShortCut shortCut) {
    FShortCut = shortCut;
    NativeUpdate();
}

void TMenuItem::SetChecked(bool value) {
    FChecked = value;
    NativeUpdate();
}

void TMenuItem::SetEnabled(bool value) {
    FEnabled = value;
    NativeUpdate();
}

// Returning when the action is unchanged keeps AddClient from registering this entry twice. The
// old action drops the entry before the new one takes it.
void TMenuItem::SetAction(TAction *action) {
    if (FAction == action)
        return;
    if (FAction)
        FAction->RemoveClient(this);
    FAction = action;
    if (FAction) {
        FAction->AddClient(this);
        ActionChanged();
    }
}

// Caption, shortcut and enabled state are overwritten from the action. The check mark is left as
// it is.
void TMenuItem::ActionChanged() {
    if (!FAction)
        return;
    FCaption = FAction->Caption();
    FShortCut = FAction->ShortCut();
    FEnabled = FAction->Enabled();
    NativeUpdate();
}

// An action takes precedence over OnClick, so an entry with an action never calls its own OnClick
// here.
void TMenuItem::Click() {
    if (!FEnabled)
        return;
    if (FAction)
        FAction->Execute();
    else if (OnClick)
        OnClick(this);
}

// Moving an entry from another parent removes it there first, so it sits in one list only. Only a
// change to a main menu's root entry makes the form rebuild its bar.
void TMenuItem::Add(TMenuItem *item) {
    if (!item || item->FParentItem == this)
        return;
    if (item->FParentItem)
        item->FParentItem->Remove(item);
    item->FParentItem = this;
    FItems.push_back(item);
    NativeInsert(item);
    if (auto *menu = dynamic_cast<TMainMenu *>(Owner()); menu && menu->Items() == this)
        menu->Changed();
}

// Removing an entry that is not a child of this one does nothing.
void TMenuItem::Remove(TMenuItem *item) {
    auto it = std::find(FItems.begin(), FItems.end(), item);
    if (it == FItems.end())
        return;
    FItems.erase(it);
    item->FParentItem = nullptr;
    NativeRemove(item);
    if (auto *menu = dynamic_cast<TMainMenu *>(Owner()); menu && menu->Items() == this)
        menu->Changed();
}

void TMenuItem::DoPopup() {
    if (OnClick)
        OnClick(this);
    // The loop runs over a copy, so an Update that adds or removes sub-entries cannot invalidate
    // the iteration.
    for (TMenuItem *item : std::vector<TMenuItem *>(FItems))
        if (item->FAction)
            item->FAction->Update();
}

// TMainMenu

TMainMenu::TMainMenu(TComponent *AOwner) : TComponent(AOwner), FItems(new TMenuItem(this)) {}

// A destroyed menu takes itself off its form, so the form keeps no menu that no longer exists.
TMainMenu::~TMainMenu() {
    if (FForm)
        FForm->SetMenu(nullptr);
}

namespace {
// The search is depth-first in entry order, so with duplicate shortcuts the first entry found
// wins. A separator is never a match, but its sub-entries are still searched.
TMenuItem *FindShortCutIn(TMenuItem *parent, TShortCut sc) {
    for (int i = 0; i < parent->Count(); ++i) {
        TMenuItem *item = parent->Items(i);
        if (item->ShortCut() == sc && !item->IsLine())
            return item;
        if (TMenuItem *found = FindShortCutIn(item, sc))
            return found;
    }
    return nullptr;
}
} // namespace

TMenuItem *TMainMenu::FindShortCut(TShortCut shortCut) const {
    // Zero means no shortcut; without this check, every entry that has no shortcut would match.
    if (shortCut == 0)
        return nullptr;
    return FindShortCutIn(FItems, shortCut);
}

bool TMainMenu::IsShortCut(WORD Key, TShiftState Shift) {
    TMenuItem *item = FindShortCut(::ShortCut(Key, Shift));
    if (!item)
        return false;
    // The action is updated before Enabled is read, so the decision uses its current state.
    if (item->Action())
        item->Action()->Update();
    if (item->Enabled())
        item->Click();
    return true;
}

// Setting the menu to null and back makes the form build its menu bar anew. The form is held in a
// local because TForm::SetMenu is what sets FForm.
void TMainMenu::Changed() {
    if (FForm) {
        TForm *form = FForm;
        form->SetMenu(nullptr);
        form->SetMenu(this);
    }
}
