// Actions: named commands with caption, shortcut and enabled state that menu entries take over,
// and the standard select-all action that acts on the focused text-edit control.
#pragma once

#include "Controls.h"
#include "Menus.h"

#include <vector>

class TActionList;

class TAction : public TComponent {
public:
    explicit TAction(TComponent *AOwner);
    // Leaves its list and the menu entries bound to it.
    ~TAction() override;

    const AnsiString &Caption() const { return FCaption; }
    void SetCaption(const AnsiString &caption);
    const AnsiString &Category() const { return FCategory; }
    void SetCategory(const AnsiString &category) { FCategory = category; }
    const AnsiString &Hint() const { return FHint; }
    void SetHint(const AnsiString &hint) { FHint = hint; }
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut shortCut);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);

    TActionList *ActionList() const { return FActionList; }

    TNotifyEvent OnExecute;
    TNotifyEvent OnUpdate;

    // Brings the enabled state up to date: OnUpdate when assigned (true), else the action's
    // own rule (UpdateTarget); false when nothing was done.
    virtual bool Update();
    // Update first; then, when enabled, OnExecute or the action's own command. True when
    // something ran.
    virtual bool Execute();

    // The menu entries bound to this action.
    void AddClient(TMenuItem *item);
    void RemoveClient(TMenuItem *item);

protected:
    // An action with a rule of its own (standard actions) overrides these.
    virtual bool UpdateTarget() { return false; }
    virtual bool ExecuteTarget() { return false; }

private:
    void Changed();

    AnsiString FCaption, FCategory, FHint;
    TShortCut FShortCut = 0;
    bool FEnabled = true;
    TActionList *FActionList = nullptr;
    std::vector<TMenuItem *> FClients;
    friend class TActionList;
};

class TActionList : public TComponent {
public:
    explicit TActionList(TComponent *AOwner);
    ~TActionList() override;

    void AddAction(TAction *action);
    void RemoveAction(TAction *action);
    int ActionCount() const { return static_cast<int>(FActions.size()); }
    TAction *Actions(int index) const { return FActions[index]; }

private:
    std::vector<TAction *> FActions;
};

// Select all: handles only a text-edit control (a TMemo or a TEdit; the combo box is none) that
// has the keyboard focus. Enabled exactly when such a control has the focus and its text is not
// empty; running it selects that control's whole text.
class TEditSelectAll : public TAction {
public:
    explicit TEditSelectAll(TComponent *AOwner);

protected:
    bool UpdateTarget() override;
    bool ExecuteTarget() override;
};
