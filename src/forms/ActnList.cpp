// Actions and action lists, and the standard select-all action.
#include "ActnList.h"
#include "StdCtrls.h"

#include <algorithm>

TAction::TAction(TComponent *AOwner) : TComponent(AOwner) {}

// Loops over a copy of FClients, so the loop is unaffected if a client's SetAction edits the list
// while it runs.
TAction::~TAction() {
    if (FActionList)
        FActionList->RemoveAction(this);
    for (TMenuItem *item : std::vector<TMenuItem *>(FClients))
        item->SetAction(nullptr);
}

void TAction::SetCaption(const AnsiString &caption) {
    FCaption = caption;
    Changed();
}

void TAction::SetShortCut(TShortCut shortCut) {
    FShortCut = shortCut;
    Changed();
}

void TAction::SetEnabled(bool value) {
    // Clients are told only on a real change, whereas a caption or shortcut set always notifies
    // them.
    if (FEnabled == value)
        return;
    FEnabled = value;
    Changed();
}

void TAction::Changed() {
    for (TMenuItem *item : std::vector<TMenuItem *>(FClients))
        item->ActionChanged();
}

void TAction::AddClient(TMenuItem *item) {
    if (std::find(FClients.begin(), FClients.end(), item) == FClients.end())
        FClients.push_back(item);
}

void TAction::RemoveClient(TMenuItem *item) {
    FClients.erase(std::remove(FClients.begin(), FClients.end(), item), FClients.end());
}

// An OnUpdate handler takes precedence and counts as handled; without one, UpdateTarget decides
// the result.
bool TAction::Update() {
    if (OnUpdate) {
        OnUpdate(this);
        return true;
    }
    return UpdateTarget();
}

bool TAction::Execute() {
    // Refreshes the enabled state first, so an action disabled by its update returns false without
    // running.
    Update();
    if (!FEnabled)
        return false;
    if (OnExecute) {
        OnExecute(this);
        return true;
    }
    return ExecuteTarget();
}

TActionList::TActionList(TComponent *AOwner) : TComponent(AOwner) {}

// Only detaches the actions without deleting them, so that a later action destructor does not call
// back into this list.
TActionList::~TActionList() {
    for (TAction *a : FActions)
        a->FActionList = nullptr;
}

void TActionList::AddAction(TAction *action) {
    // An action belongs to one list at a time: adding it here removes it from its previous list,
    // and null or a repeat add does nothing.
    if (!action || action->FActionList == this)
        return;
    if (action->FActionList)
        action->FActionList->RemoveAction(action);
    action->FActionList = this;
    FActions.push_back(action);
}

void TActionList::RemoveAction(TAction *action) {
    auto it = std::find(FActions.begin(), FActions.end(), action);
    if (it == FActions.end())
        return;
    FActions.erase(it);
    action->FActionList = nullptr;
}

TEditSelectAll::TEditSelectAll(TComponent *AOwner) : TAction(AOwner) {}

bool TEditSelectAll::UpdateTarget() {
    TWinControl *focused = FindFocusedControl();
    // For example, a focused empty edit disables the action; this always reports the update as
    // handled.
    if (auto *memo = dynamic_cast<TMemo *>(focused))
        SetEnabled(!memo->IsEmpty());
    else if (auto *edit = dynamic_cast<TEdit *>(focused))
        SetEnabled(!edit->Text().empty());
    else
        SetEnabled(false);
    return true;
}

bool TEditSelectAll::ExecuteTarget() {
    TWinControl *focused = FindFocusedControl();
    // Returns false when the focus is on neither a memo nor an edit.
    if (auto *memo = dynamic_cast<TMemo *>(focused))
        memo->SelectAll();
    else if (auto *edit = dynamic_cast<TEdit *>(focused))
        edit->SelectAll();
    else
        return false;
    return true;
}
