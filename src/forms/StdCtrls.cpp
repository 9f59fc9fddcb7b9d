// The toolkit-independent part of the standard controls: the combo box's character path.
#include "StdCtrls.h"
#include "AutoComplete.h"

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
