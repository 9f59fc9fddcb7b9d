// The standard controls of the window: the multi-line output view, the editable combo box with
// its history list and autocomplete, and the push button.
#pragma once

#include "Controls.h"
#include "rtl/Classes.h"

#include <memory>
#include <optional>
#include <vector>

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// A multi-line text control. Text is UTF-8 bytes on Linux with lines separated by "\n";
// positions and lengths count bytes. Editable; Enter inserts a line break, Tab moves the focus
// on. No length limit. Word wrap is for display only.
class TMemo : public TWinControl {
public:
    explicit TMemo(TComponent *AOwner);
    ~TMemo() override;

    AnsiString Text() const;
    void SetText(const AnsiString &text);
    int GetTextLen() const;
    // Cheap: true when the text is empty.
    bool IsEmpty() const;
    void Clear();
    // Inserts at the end of the text, puts the caret after it and scrolls it into view, without
    // touching the rest of the text.
    void AppendText(const AnsiString &text);
    // True when the text ends with "\n"; cheap.
    bool EndsWithLineBreak() const;

    int SelStart() const;
    void SetSelStart(int value);
    int SelLength() const;
    void SetSelLength(int value);
    AnsiString SelText() const;
    void SelectAll();

    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value);
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);

protected:
    void CreateHandle() override;
    // Text and selection go over to the next window.
    void SaveNativeState() override;
    void RestoreNativeState() override;

private:
    void NativeApplyOptions();
    bool FWordWrap = true;
    TScrollStyle FScrollBars = ssNone;
    struct TSaved {
        AnsiString Text;
        int SelStart = 0, SelLength = 0;
    };
    std::optional<TSaved> FSaved;
};

// An editable combo box (drop-down style) whose list is kept exactly as the program fills it:
// the box never adds the entered text to the list, duplicates are allowed, and the toolkit's own
// completer is off; AutoComplete is the completion rule of this program (AutoComplete.h).
class TComboBox : public TWinControl {
public:
    explicit TComboBox(TComponent *AOwner);
    ~TComboBox() override;

    AnsiString Text() const;
    void SetText(const AnsiString &text);

    // The list. Insert raises EStringListError when the list cannot take the entry. Changing
    // the list leaves the edited text alone.
    TStrings &Items();
    int ItemIndex() const;
    // Makes an entry current (its text becomes the box's text); -1 for none.
    void SetItemIndex(int index);

    int SelStart() const;
    void SetSelStart(int value);
    int SelLength() const;
    void SetSelLength(int value);
    AnsiString SelText() const;

    bool AutoComplete() const { return FAutoComplete; }
    void SetAutoComplete(bool value) { FAutoComplete = value; }
    int DropDownCount() const { return FDropDownCount; }
    void SetDropDownCount(int value);
    int ItemHeight() const { return FItemHeight; }
    void SetItemHeight(int value);
    bool DroppedDown() const;
    void SetDroppedDown(bool value);

    // The character path: OnKeyPress, then (with AutoComplete) the completion step; true when
    // the character is consumed.
    bool DoKeyPress(const AnsiString &ch) override;

protected:
    void CreateHandle() override;
    // The list, the current entry, the text and its selection go over to the next window.
    void SaveNativeState() override;
    void RestoreNativeState() override;

private:
    class TItems;
    std::unique_ptr<TItems> FItems;
    bool FAutoComplete = true;
    int FDropDownCount = 8;
    int FItemHeight = 0;
    struct TSaved {
        std::vector<AnsiString> Items;
        int ItemIndex = -1;
        AnsiString Text;
        int SelStart = 0, SelLength = 0;
    };
    std::optional<TSaved> FSaved;
    friend class TItems;
};

// A push button. "&" in the caption marks its access key. Enter and Space on the focused
// button click it.
class TButton : public TWinControl {
public:
    explicit TButton(TComponent *AOwner);
    ~TButton() override;

    const AnsiString &Caption() const { return FCaption; }
    void SetCaption(const AnsiString &caption);

    TNotifyEvent OnClick;
    virtual void Click();

protected:
    void CreateHandle() override;

private:
    AnsiString FCaption;
};
