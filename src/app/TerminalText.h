// What a child's output shows on a terminal: the text as it stands once carriage returns,
// backspaces and erasures have done their work, the colours and faces its SGR sequences ask
// for, and every other control sequence gone. Fed a stream piece by piece, as it arrives.
#pragma once

#include "rtl/AnsiStrings.h"
#include "rtl/TextStyle.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The looks the view has been given style numbers for. The view (Scintilla) has 256 style
// numbers; 0 is the plain text and 32 to 39 are its own, which leaves 247 for the looks
// programs ask for: each new look takes the next free number, so every look is exact (any of
// the 16 and 256 palette colours, any 24-bit colour, with any face) until 247 different looks
// have been seen since the view was last emptied; after that a new look takes the nearest one
// already numbered that has the same faces.
class TTerminalStyles {
public:
    static constexpr int kMostLooks = 247;

    // The style number of `look` (0 for the plain look).
    int StyleOf(const TTextStyle &look);
    // The look a style number stands for.
    const TTextStyle &Look(int style) const;
    // The style numbers given out since the last call, for the view to learn.
    std::vector<int> TakeNew();
    // Forgets every look (the view has been emptied and holds no style any more).
    void Reset();
    // How many looks have a number.
    int Count() const { return static_cast<int>(FLooks.size()); }

private:
    std::vector<TTextStyle> FLooks; // by index, not style number
    std::unordered_map<std::uint64_t, int> FNumbers;
    std::vector<int> FNew;
};

// What one piece of input changes in the view. Valid until the filter is next fed.
struct TShownText {
    // The view's last line (the text after its last line break) goes first: it showed a line
    // that has been written over since.
    bool RewriteLastLine = false;
    // What goes at the end of the view then: whole lines with the platform's line break, and
    // the line still being written, as it stands now.
    std::string_view Text;
    // The stretches of Text drawn in a look other than the plain one.
    const std::vector<TStyleRun> *Runs = nullptr;
};

// The filter. A sequence, a character (UTF-8 or code page 932) or a CR LF cut in two by the end
// of a piece is completed with the next one. A sequence that goes on for more than
// kLongestSequence bytes without its end is no sequence: its bytes are shown as text, as they
// are when the stream ends inside one.
class TTerminalText {
public:
    static constexpr std::size_t kLongestSequence = 4096;

    // `lineBreak`: what a line ends with in the view ("\n", or "\r\n" on Windows).
    TTerminalText(TTerminalStyles &styles, std::string_view lineBreak,
                  TCodePageKind kind = SystemCodePageKind());

    // The next piece of the stream: what it adds to the view.
    TShownText Feed(std::string_view bytes);
    // The end of the stream: what was held back goes as text (a lone CR at the end changes
    // nothing). The filter is then ready for a new stream.
    TShownText Finish();
    // A whole stream at once: Feed and Finish in one, with one result (never a rewrite).
    TShownText FeedAll(std::string_view bytes);
    // Something else was written to the view after the filter's last line: that line is no
    // longer the view's last, and what follows goes after it as new text.
    void LineMovedOff();
    // The colour the text is drawn in where the program asks for none (its own colours and a
    // reset to the default one included), from the next byte on: a stream of its own (the
    // error stream) reads apart from the other. TTextStyle::kViewText: the view's own.
    void SetPlainFore(std::int32_t fore);

private:
    // SGR state.
    struct TSgr {
        std::int32_t Fore = TTextStyle::kViewText, Back = TTextStyle::kViewBack;
        bool Bold = false, Faint = false, Italic = false, Underline = false, Inverse = false;
    };
    enum class TState { Ground, Escape, Intermediate, Csi, String, StringEscape };

    void BeginOutput();
    TShownText Output();
    // Carries out `n` bytes.
    void Process(const char *p, std::size_t n, bool endOfPiece);
    // Writes plain text (no control byte but TAB and LF-less) at the cursor.
    void Write(const char *p, std::size_t n);
    void LineFeed();
    void CarriageReturn();
    void Backspace();
    void EraseInLine(int mode);
    void ApplySgr();
    void EndSequence(char final);
    // The sequence held so far is no sequence: its bytes go as text.
    void GiveUpSequence();
    void ResolvePendingCr(bool lineFeedFollows);
    // The line as it stands into the output: `withBreak` ends it.
    void EmitLine(bool withBreak);
    void AppendOutput(const char *text, const char *styles, std::size_t n);
    void AppendOutputRun(const char *text, std::size_t n, int style);
    void MarkChanged(std::size_t from);
    std::size_t CharLengthAt(const std::string &s, std::size_t at) const;
    void SetStyle();

    TTerminalStyles &FStyles;
    std::string FBreak;
    TCodePageKind FKind;
    bool FLfNeedsBreak; // the view's line break is not "\n": every LF is rewritten

    TSgr FSgr;
    std::int32_t FPlainFore = TTextStyle::kViewText;
    int FStyle = 0;

    // The line being written, a style number for each of its bytes, and the cursor in it.
    std::string FLine;
    std::string FLineStyles;
    std::size_t FCursor = 0;
    // How much of the line the view shows as its last line, and the first byte of that part
    // changed since.
    std::size_t FShown = 0;
    std::size_t FChangedFrom = std::string::npos;
    bool FPendingCr = false;

    TState FState = TState::Ground;
    std::string FSequence;
    // The bytes of a character cut short by the end of a piece.
    std::string FHeldChar;

    std::string FOut;
    std::vector<TStyleRun> FRuns;
    bool FRewrite = false;
};
