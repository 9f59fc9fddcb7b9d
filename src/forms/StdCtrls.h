// The standard controls of the window: the multi-line output view, the editable combo box with
// its history list and autocomplete, the push button, and the find bar's text box, check box and
// labels.
#pragma once

#include "Controls.h"
#include "rtl/Classes.h"
#include "rtl/TextStyle.h"

#include "AutoComplete.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

enum TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// A multi-line text control. Text is UTF-8 bytes on Linux with lines separated by "\n";
// positions and lengths count bytes. Editable; Enter inserts a line break, Tab moves the focus
// on. No length limit. Word wrap is for display only.
// The marks the view draws in its margin.
enum class TLineMark { None, Running, Success, Failure, Stopped };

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
    // Inserts `text` and then `tail` at the end of the text, puts the caret after them and
    // scrolls them into view, without touching the rest of the text. Neither piece is copied to
    // join them. A large text goes in by slices of whole lines, sized by the processor time they
    // take, the tail with the last one; between slices the window's events are served every few
    // milliseconds and the view repainted once a frame, while the user's input waits until the
    // whole text is in, so that no handler runs in the middle of it.
    void AppendText(std::string_view text, std::string_view tail = {});
    // True when the text ends with "\n"; cheap.
    bool EndsWithLineBreak() const;
    // Replaces the last line (the text after the last line break; all of it when there is
    // none) with `text`, which goes in as AppendText puts it (it may hold line breaks). Nothing
    // above the last line moves: a line a program writes over and over (a progress line) is
    // shown as one line that changes.
    void ReplaceLastLine(std::string_view text);
    // The look of style number `style` (1 to 31 and 40 to 255; 0 is the plain text). The view
    // keeps its looks through a change of font or window.
    void DefineStyle(int style, const TTextStyle &look);
    // Draws stretches of the last `textLength` bytes of the text in their styles: each run's
    // Start counts from the first of those bytes. Those bytes must hold the view's own line
    // breaks (see LineBreak), which the view keeps as they are. A view without styles (the
    // Linux view until it is Scintilla's) draws everything plain.
    void ApplyStyles(const std::vector<TStyleRun> &runs, std::size_t textLength);
    // How many lines the view holds: one more than its line breaks (an empty view has one);
    // cheap.
    int LineCount() const;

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
    // Whether the selection is hidden while another control has the focus (true, as the system's
    // edit control has it). False keeps it drawn: a search selects what it found in the view
    // while the focus stays in the search's own box.
    bool HideSelection() const { return FHideSelection; }
    void SetHideSelection(bool value);
    // Scrolls the view so that the caret (the end of the selection) is in sight.
    void ScrollCaretIntoView();
    // A mark in the margin beside `line`, each kind drawn in a shape and colour of its own
    // (TLineMark::None: none). The margin is shown from the first mark on. Marks and notes are
    // no part of the text: it, its selection, find and the saved file stay as they are; they
    // move with their lines and go with the text (SetText, Clear).
    void SetLineMark(int line, TLineMark mark);
    // The mark beside `line` (TLineMark::None where there is none).
    TLineMark LineMark(int line) const;
    // Words drawn after the end of `line` in a faint face (in the document's code page); empty:
    // none.
    void SetLineNote(int line, const AnsiString &text);
    AnsiString LineNote(int line) const;
    // The line the caret is on (0 the first).
    int CaretLine() const;
    // Puts the caret, with no selection, at the start of `line` and scrolls it into sight; the
    // focus stays where it is.
    void GoToLineStart(int line);

protected:
    void CreateHandle() override;
    // Text and selection go over to the next window.
    void SaveNativeState() override;
    void RestoreNativeState() override;

private:
    // The view is Scintilla's editing component on both builds. What it shows and does is set up
    // once, in ScintillaView.cpp, through the component's messages; a backend creates the
    // component, gives it the form's font and the system's colours, and carries its messages.

    // Backend: one message to the view's component, as the component's interface defines it
    // (SCI_* in Scintilla.h).
    std::intptr_t Sci(unsigned message, std::uintptr_t wParam = 0, std::intptr_t lParam = 0) const;
    // The system's colours for text fields, as 0xBBGGRR.
    struct TViewColours {
        std::uint32_t Text = 0, Window = 0xFFFFFF, Highlight = 0, HighlightText = 0xFFFFFF;
    };
    // Backend: the colours, the document's code page (Scintilla's numbering).
    TViewColours NativeColours() const;
    int NativeCodePage() const;
    // Backend: the view is not drawn (nor its scroll bars set) while appended pieces go in, and
    // is drawn again once they are to be shown.
    void NativeHoldRedraw(bool hold);
    // The view's set-up that stays for its life, once the component is made.
    void SetUpView();
    // The view is given a new, empty document, set up as every one of its documents is;
    // `styled`: with a style byte beside each byte of text.
    void NewDocument(bool styled = false);
    // The styles the view draws with (the default one in the form's font and the system's
    // colours, and every other style made from it); again each time the font changes.
    void DefineStyles();
    void NativeApplyOptions();
    // Replaces the whole text.
    void NativeSetText(const AnsiString &text);
    // Inserts `first` and then `second` at the end of the text, as they are, without moving the
    // caret; the view need not follow before NativeShowAppended.
    void NativeAppend(std::string_view first, std::string_view second);
    // The view takes in what was appended (its scroll range, a repaint when the window is next
    // served); `caretToEnd` also puts the caret at the end and scrolls it into view.
    void NativeShowAppended(bool caretToEnd);
    // Makes room in the document for `adding` more bytes, where that many are worth it.
    void Reserve(std::size_t adding);
    // Removes the text after the last line break (all of it when there is none).
    void NativeRemoveLastLine();
    // The look of a style number; the styles of a stretch at the end.
    void NativeDefineStyle(int style, const TTextStyle &look);
    void NativeApplyStyles(const std::vector<TStyleRun> &runs, std::size_t textLength);
    bool FWordWrap = true;
    TScrollStyle FScrollBars = ssNone;
    bool FHideSelection = true;
    // The text appended last ended in a CR, which the view took as a whole line break: an LF
    // that starts the next piece is that line break's second half (a CR LF a child wrote in two
    // pieces, or that two reads of a pipe cut in two), not a line break of its own.
    bool FAppendEndedInCr = false;
    struct TSaved {
        AnsiString Text;
        int SelStart = 0, SelLength = 0;
    };
    std::optional<TSaved> FSaved;
    // The looks defined, by style number (0: none), given again to a new window or font.
    std::vector<std::optional<TTextStyle>> FLooks;
    // The document keeps a style byte beside each byte of text: from the first coloured text on.
    bool FStyledDocument = false;
    // The margin of the marks is shown (from the first mark on).
    bool FMarkMargin = false;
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
    // The text as Text() gives it, and in `unheld` the first character of it that the system's
    // code page cannot hold exactly (0 when it holds every one). Text() puts the code page's
    // default character in such a character's place (never a look-alike); what the text must not
    // lose (a line to run) is read here, and the caller decides what to refuse.
    AnsiString CheckedText(char32_t &unheld) const;

    // The list. Insert raises EStringListError when the list cannot take the entry. Changing
    // the list leaves the edited text alone. AddStrings puts many entries into the drop-down in
    // one step. The entries are kept here too, so that reading them and completing the text
    // never ask the native list.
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
    // Backend: the native list gets `count` entries from `items` at `index`; the entry at
    // `index` goes; the list is emptied. Each leaves the edited text and its selection alone.
    void NativeInsertItems(int index, const AnsiString *items, int count);
    void NativeDeleteItem(int index);
    void NativeClearItems();

    class TItems;
    std::unique_ptr<TItems> FItems;
    // The autocomplete look-up over the entries, kept up to date as they change.
    TCompletionIndex FCompletion;
    bool FAutoComplete = true;
    int FDropDownCount = 8;
    int FItemHeight = 0;
    struct TSaved {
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

// A single-line text box. Its text is in the system's code page, as the command box's is; Enter
// and Escape reach OnKeyDown (a search bar's "find" and "close") and go no further.
class TEdit : public TWinControl {
public:
    explicit TEdit(TComponent *AOwner);
    ~TEdit() override;

    AnsiString Text() const;
    void SetText(const AnsiString &text);
    AnsiString SelText() const;
    void SelectAll();

protected:
    void CreateHandle() override;
    // The text goes over to the next window.
    void SaveNativeState() override;
    void RestoreNativeState() override;

private:
    std::optional<AnsiString> FSaved;
};

// A check box with a caption (a fixed text of the program; "&" marks its access key). A click,
// or Space while it has the focus, flips its mark and then runs OnClick; SetChecked runs nothing.
class TCheckBox : public TWinControl {
public:
    explicit TCheckBox(TComponent *AOwner);
    ~TCheckBox() override;

    const AnsiString &Caption() const { return FCaption; }
    void SetCaption(const AnsiString &caption);
    bool Checked() const { return FChecked; }
    void SetChecked(bool value);

    TNotifyEvent OnClick;
    // Backend entry point: the user flipped the mark to `checked`.
    void Clicked(bool checked);

protected:
    void CreateHandle() override;

private:
    AnsiString FCaption;
    bool FChecked = false;
};

// A line of text to read beside other controls (what a box is for, a short message). It takes
// no focus. Its caption is a fixed text of the program, or one made from one, in UTF-8.
class TLabel : public TWinControl {
public:
    explicit TLabel(TComponent *AOwner);
    ~TLabel() override;

    const AnsiString &Caption() const { return FCaption; }
    void SetCaption(const AnsiString &caption);
    bool CanFocus() const override { return false; }

protected:
    void CreateHandle() override;

private:
    AnsiString FCaption;
};
