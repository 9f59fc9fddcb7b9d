// Menu bars and their entries: captions with access keys exactly as written, check marks,
// shortcuts that work from whichever control has the focus, and entries bound to actions.
#pragma once

#include "Controls.h"

#include <memory>
#include <vector>

class TAction;
class TForm;

// A shortcut: virtual key plus the modifier flags below.
using TShortCut = WORD;
constexpr TShortCut scShift = 0x2000;
constexpr TShortCut scCtrl = 0x4000;
constexpr TShortCut scAlt = 0x8000;

TShortCut ShortCut(WORD Key, TShiftState Shift);
// "Ctrl+S", "Shift+F5", ...; empty for 0.
AnsiString ShortCutToText(TShortCut shortCut);

class TMenuItem : public TComponent {
public:
    explicit TMenuItem(TComponent *AOwner);
    // Destroys the sub-entries and leaves the parent entry and the action.
    ~TMenuItem() override;

    // "-" makes the entry a separator. "&" marks the access key; no access key is added.
    const AnsiString &Caption() const { return FCaption; }
    void SetCaption(const AnsiString &caption);
    TShortCut ShortCut() const { return FShortCut; }
    void SetShortCut(TShortCut shortCut);
    bool Checked() const { return FChecked; }
    void SetChecked(bool value);
    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool value);
    bool IsLine() const { return FCaption == "-"; }

    TAction *Action() const { return FAction; }
    // Takes caption, shortcut and enabled state from the action; choosing the entry runs it.
    void SetAction(TAction *action);

    // Choosing the entry: runs the action when one is bound, else OnClick; nothing while the
    // entry is disabled. For an entry with sub-entries, OnClick runs each time its menu opens.
    TNotifyEvent OnClick;
    virtual void Click();

    void Add(TMenuItem *item);
    void Remove(TMenuItem *item);
    int Count() const { return static_cast<int>(FItems.size()); }
    TMenuItem *Items(int index) const { return FItems[index]; }
    TMenuItem *Parent() const { return FParentItem; }

    // The entry's menu is about to open: OnClick, then the actions of the sub-entries are
    // brought up to date (so greyed states are current when the entries are drawn).
    void DoPopup();

    // Called by a bound action when its properties change.
    void ActionChanged();

    // The backend's native menu entry.
    struct TNative;
    struct TNativeDeleter {
        void operator()(TNative *native) const;
    };
    TNative *Native() const { return FNative.get(); }

private:
    // Backend: the native entry of a new TMenuItem.
    void NativeInit();
    void NativeUpdate();
    void NativeInsert(TMenuItem *item);
    void NativeRemove(TMenuItem *item);

    std::unique_ptr<TNative, TNativeDeleter> FNative;
    AnsiString FCaption;
    TShortCut FShortCut = 0;
    bool FChecked = false;
    bool FEnabled = true;
    TAction *FAction = nullptr;
    TMenuItem *FParentItem = nullptr;
    std::vector<TMenuItem *> FItems;
    friend class TMainMenu;
};

// The menu bar of a form. Access keys and separators are exactly those of the captions
// (AutoHotkeys and AutoLineReduction off).
class TMainMenu : public TComponent {
public:
    explicit TMainMenu(TComponent *AOwner);
    ~TMainMenu() override;

    // The invisible root entry; its sub-entries are the menus of the menu bar.
    TMenuItem *Items() const { return FItems; }

    bool AutoHotkeys() const { return false; }
    bool AutoLineReduction() const { return false; }

    // Finds the entry with this shortcut (its action brought up to date first); when it is
    // enabled, chooses it. True when an entry with the shortcut exists, so the key is consumed
    // by the menu even when the entry is disabled.
    bool IsShortCut(WORD Key, TShiftState Shift);
    // The entry with this shortcut, or null.
    TMenuItem *FindShortCut(TShortCut shortCut) const;

    // The form whose menu bar shows this menu (set by TForm::SetMenu).
    TForm *Form() const { return FForm; }
    // The structure changed: the form shows the menus anew.
    void Changed();

private:
    TMenuItem *FItems;
    TForm *FForm = nullptr;
    friend class TForm;
};
