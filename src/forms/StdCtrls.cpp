// The toolkit-independent part of the standard controls: the combo box's character path and
// the button's click.
#include "StdCtrls.h"
#include "AutoComplete.h"

TMemo::TMemo(TComponent *AOwner) : TWinControl(AOwner) {}

TMemo::~TMemo() = default;

void TMemo::SaveNativeState() {
    FSaved = TSaved{Text(), SelStart(), SelLength()};
}

void TMemo::RestoreNativeState() {
    if (!FSaved)
        return;
    const TSaved saved = std::move(*FSaved);
    FSaved.reset();
    SetText(saved.Text);
    SetSelStart(saved.SelStart);
    SetSelLength(saved.SelLength);
}

void TComboBox::SaveNativeState() {
    TSaved saved;
    TStrings &items = Items();
    for (int i = 0; i < items.Count(); ++i)
        saved.Items.push_back(items[i]);
    saved.ItemIndex = ItemIndex();
    saved.Text = Text();
    saved.SelStart = SelStart();
    saved.SelLength = SelLength();
    FSaved = std::move(saved);
}

void TComboBox::RestoreNativeState() {
    if (!FSaved)
        return;
    const TSaved saved = std::move(*FSaved);
    FSaved.reset();
    for (const AnsiString &item : saved.Items)
        Items().Add(item);
    SetItemIndex(saved.ItemIndex);
    SetText(saved.Text);
    SetSelStart(saved.SelStart);
    SetSelLength(saved.SelLength);
}

bool TComboBox::DoKeyPress(const AnsiString &ch) {
    if (TWinControl::DoKeyPress(ch))
        return true;
    if (!FAutoComplete)
        return false;
    const TCompletion c = AutoCompleteChar(Items(), Text(), SelStart(), SelLength(), ch);
    if (c.Changed) {
        SetItemIndex(c.ItemIndex);
        SetText(c.Text);
        SetSelStart(c.SelStart);
        SetSelLength(c.SelLength);
    }
    return c.Consumed;
}

TButton::TButton(TComponent *AOwner) : TWinControl(AOwner) {}

TButton::~TButton() = default;

void TButton::Click() {
    if (OnClick)
        OnClick(this);
}
