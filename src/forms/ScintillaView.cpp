// The multi-line view (TMemo) as both builds have it: Scintilla's editing component, set up and
// driven here through its own messages only. A backend makes the component, gives it the form's
// font and the system's colours, and carries each message to it (StdCtrls.h).
//
// The document keeps the program's bytes exactly as they are: UTF-8 on Linux, the system's code
// page on Windows; bytes that are no character of it stay as they are (the component draws them
// as their values). Positions are byte positions on both builds.
#include "StdCtrls.h"
#include "rtl/SysUtils.h"

#include <Scintilla.h>

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace {

// The line break the view keeps: CR LF where the system's text has it, LF elsewhere.
#ifdef _WIN32
constexpr std::string_view kLineBreak = "\r\n";
constexpr int kEolMode = SC_EOL_CRLF;
#else
constexpr std::string_view kLineBreak = "\n";
constexpr int kEolMode = SC_EOL_LF;
#endif

// Whether `text` holds a line break other than the view's own.
bool HasForeignBreak(std::string_view text) {
    if constexpr (kLineBreak.size() == 1) {
        return std::memchr(text.data(), '\r', text.size()) != nullptr;
    } else {
        for (std::size_t i = 0; i < text.size(); ++i) {
            const char c = text[i];
            if (c == '\n')
                return true;
            if (c == '\r') {
                if (i + 1 >= text.size() || text[i + 1] != '\n')
                    return true;
                ++i;
            }
        }
        return false;
    }
}

// Every line break as the view keeps them: CR LF, lone LF (which many programs write) and lone
// CR (a line written over, which the view shows as a line of its own) each become one.
std::string ViewLines(std::string_view text) {
    std::string lines;
    lines.reserve(text.size() + (kLineBreak.size() > 1 ? text.size() / 32 : 0));
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines += kLineBreak;
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            lines += c;
        }
    }
    return lines;
}

constexpr std::uint32_t kOpaque = 0xFF000000;

std::uint32_t Halfway(std::uint32_t a, std::uint32_t b);

// From this many bytes on, an appended text has room made for it before it goes in.
constexpr std::size_t kReserveFrom = 256 * 1024;

} // namespace

void TMemo::NewDocument(bool styled) {
    // The document keeps the bytes and their line starts only: no style byte beside every byte
    // of text (the view draws one style), no undo history. Runs of text in styles of their own
    // (SCI_STARTSTYLING, SCI_SETSTYLING) need the style bytes, at one byte more for each byte of
    // text: a document made so only once a program's colours arrive.
    FStyledDocument = styled;
    const std::intptr_t document = Sci(
        SCI_CREATEDOCUMENT, 0, styled ? SC_DOCUMENTOPTION_DEFAULT : SC_DOCUMENTOPTION_STYLES_NONE);
    if (document) {
        Sci(SCI_SETDOCPOINTER, 0, document);
        Sci(SCI_RELEASEDOCUMENT, 0, document);
    }
    Sci(SCI_SETCODEPAGE, static_cast<std::uintptr_t>(NativeCodePage()));
    Sci(SCI_SETEOLMODE, kEolMode);
    Sci(SCI_SETUNDOCOLLECTION, 0);
    Sci(SCI_EMPTYUNDOBUFFER);
}

namespace {

// The margin of the marks and the markers the view draws there, one for each kind of mark
// (TLineMark's order from Running on), each a shape of its own so that the colour is not the
// only thing telling them apart.
constexpr int kMarkMargin = 1;
constexpr int kMarkerBase = 0;
struct TMarkerLook {
    int Shape;
    std::uint32_t Fore, Back; // 0xBBGGRR
};
constexpr TMarkerLook kMarkerLooks[] = {
    {SC_MARK_SHORTARROW, 0x804000, 0xE0A040}, // running: blue arrow
    {SC_MARK_CIRCLE, 0x206020, 0x40B040},     // success: green circle
    {SC_MARK_ROUNDRECT, 0x101080, 0x2020D0},  // failure: red bar
    {SC_MARK_SMALLRECT, 0x404040, 0x909090},  // stopped: grey square
};
constexpr int kMarkWidth = 12;
// The faint face of the notes after a line: the call tip's style, which the view never shows a
// call tip in.
constexpr int kNoteStyle = STYLE_CALLTIP;

} // namespace

void TMemo::SetUpView() {
    NewDocument();
    FMarkMargin = false;
    for (int i = 0; i < static_cast<int>(std::size(kMarkerLooks)); ++i) {
        const auto m = static_cast<std::uintptr_t>(kMarkerBase + i);
        Sci(SCI_MARKERDEFINE, m, kMarkerLooks[i].Shape);
        Sci(SCI_MARKERSETFORE, m, kMarkerLooks[i].Fore);
        Sci(SCI_MARKERSETBACK, m, kMarkerLooks[i].Back);
    }
    // A symbol margin in the view's own background (not the grey of an editor's margins).
    Sci(SCI_SETMARGINTYPEN, kMarkMargin, SC_MARGIN_COLOUR);
    Sci(SCI_SETMARGINMASKN, kMarkMargin, (1 << std::size(kMarkerLooks)) - 1);
    Sci(SCI_EOLANNOTATIONSETVISIBLE, EOLANNOTATION_STANDARD);
    Sci(SCI_SETPASTECONVERTENDINGS, 1);
    // Only the notices the program asks for: none for every change.
    Sci(SCI_SETMODEVENTMASK, SC_MOD_NONE);
    Sci(SCI_SETCOMMANDEVENTS, 0);
    for (int margin = 0; margin < SC_MAX_MARGIN; ++margin)
        Sci(SCI_SETMARGINWIDTHN, static_cast<std::uintptr_t>(margin), 0);
    Sci(SCI_SETMARGINLEFT, 0, 2);
    // The horizontal scroll range follows the longest line shown, as an edit control's does.
    Sci(SCI_SETSCROLLWIDTH, 1);
    Sci(SCI_SETSCROLLWIDTHTRACKING, 1);
    Sci(SCI_SETENDATLASTLINE, 1);
    DefineStyles();
    // Tab moves the focus on from the view, so the component's own Tab (indent) is off; so are
    // its keys that change lines in ways an edit control does not (cut, duplicate, swap lines,
    // change case) and the zoom keys. Ctrl+Up and Ctrl+Down move between commands in the window
    // (not the component's scroll by a line).
    const int ctrl = SCMOD_CTRL << 16, shift = SCMOD_SHIFT << 16;
    for (const int key :
         {SCK_TAB, SCK_TAB | shift, 'L' | ctrl, 'L' | ctrl | shift, 'T' | ctrl, 'T' | ctrl | shift,
          'D' | ctrl, 'U' | ctrl, 'U' | ctrl | shift, SCK_ADD | ctrl, SCK_SUBTRACT | ctrl,
          SCK_DIVIDE | ctrl, SCK_UP | ctrl, SCK_DOWN | ctrl})
        Sci(SCI_CLEARCMDKEY, static_cast<std::uintptr_t>(key));
}

void TMemo::DefineStyles() {
    const TViewColours colours = NativeColours();
    Sci(SCI_STYLESETFORE, STYLE_DEFAULT, colours.Text);
    Sci(SCI_STYLESETBACK, STYLE_DEFAULT, colours.Window);
    // Every style starts as the default one (the font a backend set on it included).
    Sci(SCI_STYLECLEARALL);
    // The styles of runs of text (set with SCI_STARTSTYLING and SCI_SETSTYLING) are defined
    // again after STYLECLEARALL, so that a change of font keeps them.
    for (std::size_t style = 0; style < FLooks.size(); ++style)
        if (FLooks[style])
            NativeDefineStyle(static_cast<int>(style), *FLooks[style]);
    Sci(SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_BACK, colours.Highlight | kOpaque);
    Sci(SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_TEXT, colours.HighlightText | kOpaque);
    Sci(SCI_SETELEMENTCOLOUR, SC_ELEMENT_CARET, colours.Text | kOpaque);
    Sci(SCI_STYLESETFORE, kNoteStyle, Halfway(colours.Text, colours.Window));
    Sci(SCI_STYLESETBACK, kNoteStyle, colours.Window);
    Sci(SCI_STYLESETITALIC, kNoteStyle, 1);
    Sci(SCI_SETMARGINBACKN, kMarkMargin, colours.Window);
}

void TMemo::NativeApplyOptions() {
    if (!HandleAllocated())
        return;
    // The component takes every option at any time.
    Sci(SCI_SETWRAPMODE, FWordWrap ? SC_WRAP_WORD : SC_WRAP_NONE);
    Sci(SCI_SETHSCROLLBAR, FScrollBars == ssHorizontal || FScrollBars == ssBoth);
    Sci(SCI_SETVSCROLLBAR, FScrollBars == ssVertical || FScrollBars == ssBoth);
    // A hidden selection is one drawn in no colour of its own while the focus is elsewhere; a
    // kept one in the selection's colours, as while the view has the focus.
    if (FHideSelection) {
        Sci(SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_INACTIVE_BACK, 0);
        Sci(SCI_RESETELEMENTCOLOUR, SC_ELEMENT_SELECTION_INACTIVE_TEXT);
    } else {
        const TViewColours colours = NativeColours();
        Sci(SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_INACTIVE_BACK, colours.Highlight | kOpaque);
        Sci(SCI_SETELEMENTCOLOUR, SC_ELEMENT_SELECTION_INACTIVE_TEXT,
            colours.HighlightText | kOpaque);
    }
}

namespace {

// A failure of the view to take text (the component ran out of memory) is the run's error, not
// a view that silently stops growing.
template <class TSend> void CheckTookText(TSend sci) {
    const std::intptr_t status = sci(SCI_GETSTATUS, 0, 0);
    if (status == SC_STATUS_OK || status >= SC_STATUS_WARN_START)
        return;
    sci(SCI_SETSTATUS, SC_STATUS_OK, 0);
    throw Exception(status == SC_STATUS_BADALLOC
                        ? "出力の表示にこれ以上のテキストを追加できません (メモリ不足)"
                        : "出力の表示にテキストを追加できません");
}

} // namespace

void TMemo::NativeSetText(const AnsiString &text) {
    // A large text goes with its document, so that the memory it held goes back at once; a small
    // one is removed from the document that stays, with its marks and notes (the marks of
    // removed lines would otherwise gather on the first).
    if (Sci(SCI_GETLENGTH) >= static_cast<std::intptr_t>(kReserveFrom)) {
        NewDocument();
    } else {
        Sci(SCI_CLEARALL);
        Sci(SCI_MARKERDELETEALL, static_cast<std::uintptr_t>(-1));
        Sci(SCI_EOLANNOTATIONCLEARALL);
    }
    Reserve(text.size());
    NativeAppend(text, {});
    NativeShowAppended(false);
}

void TMemo::NativeAppend(std::string_view first, std::string_view second) {
    // The component's insertion at the end costs about what the inserted text does, whatever the
    // text already there: each piece goes in at once, without a copy when its line breaks are
    // all the view's own already.
    const auto send = [this](unsigned m, std::uintptr_t w, std::intptr_t l) {
        return Sci(m, w, l);
    };
    NativeHoldRedraw(true);
    try {
        for (std::string_view piece : {first, second}) {
            if (piece.empty())
                continue;
            if (HasForeignBreak(piece)) {
                const std::string lines = ViewLines(piece);
                Sci(SCI_APPENDTEXT, lines.size(), reinterpret_cast<std::intptr_t>(lines.data()));
            } else {
                Sci(SCI_APPENDTEXT, piece.size(), reinterpret_cast<std::intptr_t>(piece.data()));
            }
            CheckTookText(send);
        }
    } catch (...) {
        NativeHoldRedraw(false);
        throw;
    }
}

void TMemo::Reserve(std::size_t adding) {
    // Room for a large text at once: the document would otherwise grow its storage by steps,
    // copying what it holds each time. A quarter more than needed, so that a stream of large
    // pieces grows it by steps of its own size and not by one piece at a time.
    if (adding < kReserveFrom)
        return;
    const std::size_t need = static_cast<std::size_t>(Sci(SCI_GETLENGTH)) + adding + adding / 32;
    Sci(SCI_ALLOCATE, need + need / 4);
}

void TMemo::NativeShowAppended(bool caretToEnd) {
    NativeHoldRedraw(false);
    if (!caretToEnd)
        return;
    if (!FWordWrap) {
        Sci(SCI_GOTOPOS, static_cast<std::uintptr_t>(Sci(SCI_GETLENGTH)));
        return;
    }
    // Wrapped, the caret goes to the end and the last lines are scrolled into view without
    // SCI_GOTOPOS: that wraps every line of the document at once to find where the end is shown
    // (seconds for ten megabytes, the window frozen meanwhile). Set this way, the component
    // wraps the lines it shows and the rest when idle, a slice at a time.
    Sci(SCI_SETEMPTYSELECTION, static_cast<std::uintptr_t>(Sci(SCI_GETLENGTH)));
    const std::intptr_t last =
        Sci(SCI_VISIBLEFROMDOCLINE, static_cast<std::uintptr_t>(Sci(SCI_GETLINECOUNT) - 1));
    Sci(SCI_SETFIRSTVISIBLELINE,
        static_cast<std::uintptr_t>(std::max<std::intptr_t>(0, last - Sci(SCI_LINESONSCREEN) + 1)));
    Sci(SCI_CHOOSECARETX);
}

AnsiString TMemo::Text() const {
    const std::intptr_t length = Sci(SCI_GETLENGTH);
    if (length == 0)
        return {};
    const auto *bytes = reinterpret_cast<const char *>(Sci(SCI_GETRANGEPOINTER, 0, length));
    return AnsiString(bytes, static_cast<std::size_t>(length));
}

int TMemo::GetTextLen() const {
    return static_cast<int>(Sci(SCI_GETLENGTH));
}

bool TMemo::IsEmpty() const {
    return Sci(SCI_GETLENGTH) == 0;
}

bool TMemo::EndsWithLineBreak() const {
    const std::intptr_t length = Sci(SCI_GETLENGTH);
    return length > 0 && Sci(SCI_GETCHARAT, static_cast<std::uintptr_t>(length - 1)) == '\n';
}

int TMemo::LineCount() const {
    return static_cast<int>(Sci(SCI_GETLINECOUNT));
}

namespace {

// The start of the character that holds byte `pos` of the text (the position itself when a
// character starts there): a position given in bytes never splits a character. The component
// steps back from the byte after it to where that character starts (a byte that is no
// character of the code page is one of its own).
template <class TSend> std::intptr_t CharacterStart(TSend sci, std::intptr_t pos) {
    const std::intptr_t length = sci(SCI_GETLENGTH, 0, 0);
    pos = std::clamp<std::intptr_t>(pos, 0, length);
    if (pos == 0 || pos == length)
        return pos;
    return sci(SCI_POSITIONBEFORE, static_cast<std::uintptr_t>(pos + 1), 0);
}

} // namespace

int TMemo::SelStart() const {
    return static_cast<int>(Sci(SCI_GETSELECTIONSTART));
}

void TMemo::SetSelStart(int value) {
    const auto send = [this](unsigned m, std::uintptr_t w, std::intptr_t l) {
        return Sci(m, w, l);
    };
    Sci(SCI_SETEMPTYSELECTION,
        static_cast<std::uintptr_t>(CharacterStart(send, std::max(value, 0))));
}

int TMemo::SelLength() const {
    return static_cast<int>(Sci(SCI_GETSELECTIONEND) - Sci(SCI_GETSELECTIONSTART));
}

void TMemo::SetSelLength(int value) {
    const auto send = [this](unsigned m, std::uintptr_t w, std::intptr_t l) {
        return Sci(m, w, l);
    };
    const std::intptr_t start = Sci(SCI_GETSELECTIONSTART);
    const std::intptr_t end = CharacterStart(send, start + std::max(value, 0));
    Sci(SCI_SETSELECTION, static_cast<std::uintptr_t>(end), start);
}

AnsiString TMemo::SelText() const {
    const std::intptr_t start = Sci(SCI_GETSELECTIONSTART);
    const std::intptr_t length = Sci(SCI_GETSELECTIONEND) - start;
    if (length <= 0)
        return {};
    const auto *bytes = reinterpret_cast<const char *>(
        Sci(SCI_GETRANGEPOINTER, static_cast<std::uintptr_t>(start), length));
    return AnsiString(bytes, static_cast<std::size_t>(length));
}

void TMemo::SelectAll() {
    Sci(SCI_SELECTALL);
}

void TMemo::ScrollCaretIntoView() {
    Sci(SCI_SCROLLCARET);
}

void TMemo::SetLineMark(int line, TLineMark mark) {
    if (!HandleAllocated() || line < 0 || line >= LineCount())
        return;
    const auto l = static_cast<std::uintptr_t>(line);
    for (int i = 0; i < static_cast<int>(std::size(kMarkerLooks)); ++i)
        Sci(SCI_MARKERDELETE, l, kMarkerBase + i);
    if (mark == TLineMark::None)
        return;
    if (!FMarkMargin) {
        FMarkMargin = true;
        Sci(SCI_SETMARGINWIDTHN, kMarkMargin, kMarkWidth);
    }
    Sci(SCI_MARKERADD, l,
        kMarkerBase + static_cast<int>(mark) - static_cast<int>(TLineMark::Running));
}

TLineMark TMemo::LineMark(int line) const {
    if (!HandleAllocated())
        return TLineMark::None;
    const std::intptr_t set = Sci(SCI_MARKERGET, static_cast<std::uintptr_t>(line));
    for (int i = 0; i < static_cast<int>(std::size(kMarkerLooks)); ++i)
        if (set & (1 << (kMarkerBase + i)))
            return static_cast<TLineMark>(static_cast<int>(TLineMark::Running) + i);
    return TLineMark::None;
}

void TMemo::SetLineNote(int line, const AnsiString &text) {
    if (!HandleAllocated() || line < 0 || line >= LineCount())
        return;
    const auto l = static_cast<std::uintptr_t>(line);
    Sci(SCI_EOLANNOTATIONSETTEXT, l,
        text.empty() ? 0 : reinterpret_cast<std::intptr_t>(text.c_str()));
    if (!text.empty())
        Sci(SCI_EOLANNOTATIONSETSTYLE, l, kNoteStyle);
}

AnsiString TMemo::LineNote(int line) const {
    if (!HandleAllocated())
        return {};
    const auto l = static_cast<std::uintptr_t>(line);
    const std::intptr_t length = Sci(SCI_EOLANNOTATIONGETTEXT, l, 0);
    if (length <= 0)
        return {};
    AnsiString text(static_cast<std::size_t>(length), '\0');
    Sci(SCI_EOLANNOTATIONGETTEXT, l, reinterpret_cast<std::intptr_t>(text.data()));
    return text;
}

int TMemo::CaretLine() const {
    return static_cast<int>(
        Sci(SCI_LINEFROMPOSITION, static_cast<std::uintptr_t>(Sci(SCI_GETCURRENTPOS))));
}

void TMemo::GoToLineStart(int line) {
    // SCI_GOTOLINE scrolls the line into sight and drops the selection; it never takes the focus.
    Sci(SCI_GOTOLINE, static_cast<std::uintptr_t>(std::max(line, 0)));
}

namespace {

// A colour of a look as the component takes it (0xBBGGRR): the view's own two are the system's.
std::uint32_t LookColour(std::int32_t colour, std::uint32_t viewText, std::uint32_t viewBack) {
    if (colour == TTextStyle::kViewText)
        return viewText;
    if (colour == TTextStyle::kViewBack)
        return viewBack;
    const auto c = static_cast<std::uint32_t>(colour);
    return ((c >> 16) & 0xFF) | (c & 0xFF00) | ((c & 0xFF) << 16);
}

// Halfway between two colours, channel by channel: the faint face.
std::uint32_t Halfway(std::uint32_t a, std::uint32_t b) {
    std::uint32_t mixed = 0;
    for (int shift = 0; shift < 24; shift += 8)
        mixed |= ((((a >> shift) & 0xFF) + ((b >> shift) & 0xFF)) / 2) << shift;
    return mixed;
}

constexpr int kBoldWeight = 700;

} // namespace

void TMemo::NativeRemoveLastLine() {
    const std::intptr_t length = Sci(SCI_GETLENGTH);
    const std::intptr_t start =
        Sci(SCI_POSITIONFROMLINE, static_cast<std::uintptr_t>(Sci(SCI_GETLINECOUNT) - 1));
    if (start < length)
        Sci(SCI_DELETERANGE, static_cast<std::uintptr_t>(start), length - start);
}

void TMemo::NativeDefineStyle(int style, const TTextStyle &look) {
    // The font stays the default style's; only colours and faces are the look's.
    const TViewColours colours = NativeColours();
    std::uint32_t fore = LookColour(look.Fore, colours.Text, colours.Window);
    const std::uint32_t back = LookColour(look.Back, colours.Text, colours.Window);
    if (look.Faint)
        fore = Halfway(fore, back);
    const auto s = static_cast<std::uintptr_t>(style);
    Sci(SCI_STYLESETFORE, s, fore);
    Sci(SCI_STYLESETBACK, s, back);
    const std::intptr_t weight = Sci(SCI_STYLEGETWEIGHT, STYLE_DEFAULT);
    Sci(SCI_STYLESETWEIGHT, s, look.Bold ? std::max<std::intptr_t>(weight, kBoldWeight) : weight);
    Sci(SCI_STYLESETITALIC, s, look.Italic);
    Sci(SCI_STYLESETUNDERLINE, s, look.Underline);
}

void TMemo::NativeApplyStyles(const std::vector<TStyleRun> &runs, std::size_t textLength) {
    if (!FStyledDocument) {
        // The first coloured text: the document takes a style byte beside each byte from now
        // on, its text moved over once (plain output never pays for the styles).
        const AnsiString text = Text();
        const std::intptr_t caret = Sci(SCI_GETCURRENTPOS);
        const std::intptr_t anchor = Sci(SCI_GETANCHOR);
        NewDocument(true);
        Reserve(text.size());
        Sci(SCI_APPENDTEXT, text.size(), reinterpret_cast<std::intptr_t>(text.data()));
        const auto send = [this](unsigned m, std::uintptr_t w, std::intptr_t l) {
            return Sci(m, w, l);
        };
        CheckTookText(send);
        Sci(SCI_SETSEL, static_cast<std::uintptr_t>(anchor), caret);
    }
    const std::intptr_t length = Sci(SCI_GETLENGTH);
    const std::intptr_t base = length - static_cast<std::intptr_t>(std::min<std::size_t>(
                                            textLength, static_cast<std::size_t>(length)));
    for (const TStyleRun &run : runs) {
        const std::intptr_t start = base + static_cast<std::intptr_t>(run.Start);
        if (start >= length)
            break;
        const std::intptr_t count =
            std::min<std::intptr_t>(static_cast<std::intptr_t>(run.Length), length - start);
        Sci(SCI_STARTSTYLING, static_cast<std::uintptr_t>(start));
        Sci(SCI_SETSTYLING, static_cast<std::uintptr_t>(count), run.Style);
    }
}
