// The terminal text filter: a small state machine over the bytes (ground, escape, control
// sequence, string), the line being written kept with a style for each byte so that a carriage
// return can write over it, and a fast way through for text that holds no byte it acts on.
#include "TerminalText.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr char kEsc = '\x1b';

// Style numbers: 1 to 31, then 40 to 255 (32 to 39 are the view's own).
int NumberOfIndex(int index) {
    return index < 31 ? index + 1 : index + 9;
}

int IndexOfNumber(int number) {
    return number <= 31 ? number - 1 : number - 9;
}

std::uint64_t ColourKey(std::int32_t colour) {
    if (colour == TTextStyle::kViewText)
        return std::uint64_t{1} << 24;
    if (colour == TTextStyle::kViewBack)
        return (std::uint64_t{1} << 24) | 1;
    return static_cast<std::uint64_t>(colour) & 0xFFFFFF;
}

std::uint64_t LookKey(const TTextStyle &look) {
    const std::uint64_t faces = (look.Bold ? 1 : 0) | (look.Faint ? 2 : 0) | (look.Italic ? 4 : 0) |
                                (look.Underline ? 8 : 0);
    return ColourKey(look.Fore) | ColourKey(look.Back) << 25 | faces << 50;
}

// For the nearest look: the view's colours taken as black on white.
std::int32_t Rgb(std::int32_t colour) {
    if (colour == TTextStyle::kViewText)
        return 0x000000;
    if (colour == TTextStyle::kViewBack)
        return 0xFFFFFF;
    return colour;
}

std::int64_t ColourDistance(std::int32_t a, std::int32_t b) {
    a = Rgb(a);
    b = Rgb(b);
    std::int64_t sum = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const std::int64_t d = ((a >> shift) & 0xFF) - ((b >> shift) & 0xFF);
        sum += d * d;
    }
    return sum;
}

// The colours of the 256-colour palette: the 16 of the first terminals, a 6x6x6 cube and 24
// greys, as terminals define them.
std::int32_t PaletteColour(int n) {
    static constexpr std::int32_t kSixteen[16] = {
        0x000000, 0xCD0000, 0x00CD00, 0xCDCD00, 0x0000EE, 0xCD00CD, 0x00CDCD, 0xE5E5E5,
        0x7F7F7F, 0xFF0000, 0x00FF00, 0xFFFF00, 0x5C5CFF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    if (n < 16)
        return kSixteen[n];
    if (n < 232) {
        static constexpr int kLevels[6] = {0, 95, 135, 175, 215, 255};
        n -= 16;
        return kLevels[n / 36] << 16 | kLevels[n / 6 % 6] << 8 | kLevels[n % 6];
    }
    const int grey = 8 + 10 * (n - 232);
    return grey << 16 | grey << 8 | grey;
}

// Whether the 8 bytes of `v` hold the byte `b`.
inline bool HasByte(std::uint64_t v, unsigned char b) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ULL;
    constexpr std::uint64_t kHighs = 0x8080808080808080ULL;
    const std::uint64_t x = v ^ (kOnes * b);
    return ((x - kOnes) & ~x & kHighs) != 0;
}

inline bool IsActedOn(unsigned char c, bool lf) {
    return c == 0x1B || c == '\r' || c == '\b' || c == 0x07 || (lf && c == '\n');
}

// The first byte the filter acts on (ESC, CR, BS, BEL, and LF where it becomes another line
// break), eight bytes at a time: plain text goes through at the speed of a memory scan.
const char *FindActedOn(const char *p, const char *end, bool lf) {
    while (end - p >= 8) {
        std::uint64_t v;
        std::memcpy(&v, p, 8);
        if (HasByte(v, 0x1B) || HasByte(v, '\r') || HasByte(v, '\b') || HasByte(v, 0x07) ||
            (lf && HasByte(v, '\n'))) {
            for (int i = 0; i < 8; ++i)
                if (IsActedOn(static_cast<unsigned char>(p[i]), lf))
                    return p + i;
        }
        p += 8;
    }
    while (p < end && !IsActedOn(static_cast<unsigned char>(*p), lf))
        ++p;
    return p;
}

// The bytes of the character that starts at `p` (at most `n`).
std::size_t CharLengthOf(const char *p, std::size_t n, TCodePageKind kind) {
    const auto lead = static_cast<unsigned char>(*p);
    std::size_t length = 1;
    if (kind == TCodePageKind::Dbcs932 && IsLeadByte(lead, kind))
        length = 2;
    else if (kind == TCodePageKind::Utf8)
        length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return std::min(length, n);
}

// Whether `text` goes to the view as it is: no byte the filter acts on, where a CR LF the view
// keeps as its own line break counts as none.
bool PassesAsItIs(std::string_view text, bool crLfView) {
    const char *p = text.data();
    const char *const end = p + text.size();
    for (;;) {
        p = FindActedOn(p, end, crLfView);
        if (p == end)
            return true;
        if (!crLfView || *p != '\r' || end - p < 2 || p[1] != '\n')
            return false;
        p += 2;
    }
}

} // namespace

// ---- TTerminalStyles ----

int TTerminalStyles::StyleOf(const TTextStyle &look) {
    if (look == TTextStyle{})
        return 0;
    const std::uint64_t key = LookKey(look);
    if (const auto found = FNumbers.find(key); found != FNumbers.end())
        return found->second;
    int number;
    if (Count() < kMostLooks) {
        number = NumberOfIndex(Count());
        FLooks.push_back(look);
        FNew.push_back(number);
    } else {
        // The nearest look with the same faces (any look when none has them).
        std::int64_t best = -1;
        int bestIndex = 0;
        for (int pass = 0; pass < 2 && best < 0; ++pass)
            for (int i = 0; i < Count(); ++i) {
                const TTextStyle &l = FLooks[static_cast<std::size_t>(i)];
                if (pass == 0 && (l.Bold != look.Bold || l.Faint != look.Faint ||
                                  l.Italic != look.Italic || l.Underline != look.Underline))
                    continue;
                const std::int64_t d =
                    ColourDistance(l.Fore, look.Fore) + ColourDistance(l.Back, look.Back);
                if (best < 0 || d < best) {
                    best = d;
                    bestIndex = i;
                }
            }
        number = NumberOfIndex(bestIndex);
        // The looks mapped to a nearest one are remembered, but not without end (a program
        // drawing a 24-bit gradient asks for millions).
        constexpr std::size_t kMostRemembered = 64 * 1024;
        if (FNumbers.size() >= kMostRemembered) {
            FNumbers.clear();
            for (int i = 0; i < Count(); ++i)
                FNumbers.emplace(LookKey(FLooks[static_cast<std::size_t>(i)]), NumberOfIndex(i));
        }
    }
    FNumbers.emplace(key, number);
    return number;
}

const TTextStyle &TTerminalStyles::Look(int style) const {
    static const TTextStyle plain;
    const int index = IndexOfNumber(style);
    if (style <= 0 || index < 0 || index >= Count())
        return plain;
    return FLooks[static_cast<std::size_t>(index)];
}

std::vector<int> TTerminalStyles::TakeNew() {
    std::vector<int> taken;
    taken.swap(FNew);
    return taken;
}

void TTerminalStyles::Reset() {
    FLooks.clear();
    FNumbers.clear();
    FNew.clear();
}

// ---- TTerminalText ----

TTerminalText::TTerminalText(TTerminalStyles &styles, std::string_view lineBreak,
                             TCodePageKind kind)
    : FStyles(styles), FBreak(lineBreak), FKind(kind), FLfNeedsBreak(lineBreak != "\n") {}

void TTerminalText::BeginOutput() {
    FOut.clear();
    FRuns.clear();
    FRewrite = false;
}

TShownText TTerminalText::Output() {
    return {FRewrite, FOut, &FRuns};
}

TShownText TTerminalText::Feed(std::string_view bytes) {
    BeginOutput();
    // The fast way: nothing held from before, the cursor at the end of a line the view shows
    // as it stands, and no byte to act on. The text then goes to the view as it came.
    if (FState == TState::Ground && !FPendingCr && FHeldChar.empty() && FCursor == FLine.size() &&
        FShown == FLine.size() && PassesAsItIs(bytes, FLfNeedsBreak)) {
        const std::size_t whole = WholeCharactersLength(bytes, FKind);
        const std::string_view text = bytes.substr(0, whole);
        FHeldChar.assign(bytes.substr(whole));
        const std::size_t lastLf = text.rfind('\n');
        if (lastLf == std::string_view::npos) {
            FLine.append(text);
            FLineStyles.append(text.size(), static_cast<char>(FStyle));
        } else {
            FLine.assign(text.substr(lastLf + 1));
            FLineStyles.assign(FLine.size(), static_cast<char>(FStyle));
        }
        FCursor = FShown = FLine.size();
        if (FStyle != 0 && !text.empty())
            FRuns.push_back({0, text.size(), FStyle});
        return {false, text, &FRuns};
    }
    if (FHeldChar.empty()) {
        Process(bytes.data(), bytes.size(), true);
    } else {
        std::string joined = std::move(FHeldChar);
        FHeldChar.clear();
        joined.append(bytes);
        Process(joined.data(), joined.size(), true);
    }
    EmitLine(false);
    return Output();
}

TShownText TTerminalText::Finish() {
    BeginOutput();
    if (FState != TState::Ground)
        GiveUpSequence();
    if (FPendingCr)
        ResolvePendingCr(false);
    if (!FHeldChar.empty()) {
        const std::string held = std::move(FHeldChar);
        FHeldChar.clear();
        Write(held.data(), held.size());
    }
    EmitLine(false);
    FLine.clear();
    FLineStyles.clear();
    FCursor = FShown = 0;
    FChangedFrom = std::string::npos;
    FSgr = {};
    SetStyle();
    return Output();
}

TShownText TTerminalText::FeedAll(std::string_view bytes) {
    if (FState == TState::Ground && !FPendingCr && FHeldChar.empty() && FLine.empty() &&
        PassesAsItIs(bytes, FLfNeedsBreak)) {
        BeginOutput();
        if (FStyle != 0 && !bytes.empty())
            FRuns.push_back({0, bytes.size(), FStyle});
        FSgr = {};
        SetStyle();
        return {false, bytes, &FRuns};
    }
    BeginOutput();
    Process(bytes.data(), bytes.size(), false);
    // What Finish adds goes after what the bytes gave, in the same output.
    std::string out = std::move(FOut);
    std::vector<TStyleRun> runs = std::move(FRuns);
    const TShownText end = Finish();
    for (TStyleRun run : *end.Runs) {
        run.Start += out.size();
        runs.push_back(run);
    }
    out.append(end.Text);
    FOut = std::move(out);
    FRuns = std::move(runs);
    FRewrite = false;
    return Output();
}

void TTerminalText::LineMovedOff() {
    FShown = 0;
    FChangedFrom = std::string::npos;
}

void TTerminalText::Process(const char *p, std::size_t n, bool endOfPiece) {
    const char *const end = p + n;
    while (p < end) {
        const char c = *p;
        switch (FState) {
        case TState::Ground: {
            if (FPendingCr) {
                if (c == '\n') {
                    FPendingCr = false;
                    EmitLine(true);
                    ++p;
                    continue;
                }
                ResolvePendingCr(false);
            }
            const char *const acted = FindActedOn(p, end, FLfNeedsBreak);
            // The plain text up to there, line by line.
            while (p < acted) {
                const auto *lf = static_cast<const char *>(
                    std::memchr(p, '\n', static_cast<std::size_t>(acted - p)));
                if (lf) {
                    const auto len = static_cast<std::size_t>(lf - p);
                    if (FLine.empty() && FShown == 0) {
                        // A whole line with nothing before it: straight to the output.
                        AppendOutputRun(p, len, FStyle);
                        FOut += FBreak;
                    } else {
                        Write(p, len);
                        EmitLine(true);
                    }
                    p = lf + 1;
                    continue;
                }
                auto len = static_cast<std::size_t>(acted - p);
                if (endOfPiece && acted == end) {
                    // A character whose end is still to come waits for the next piece.
                    const std::size_t whole = WholeCharactersLength({p, len}, FKind);
                    FHeldChar.assign(p + whole, len - whole);
                    len = whole;
                }
                Write(p, len);
                p = acted;
            }
            if (p == end)
                return;
            switch (*p) {
            case kEsc:
                FState = TState::Escape;
                FSequence.assign(1, kEsc);
                break;
            case '\r':
                FPendingCr = true;
                break;
            case '\b':
                Backspace();
                break;
            case '\n':
                LineFeed();
                break;
            default: // BEL
                break;
            }
            ++p;
            continue;
        }
        case TState::Escape:
            if (c == '[') {
                FState = TState::Csi;
            } else if (c == ']' || c == 'P' || c == 'X' || c == '^' || c == '_') {
                FState = TState::String;
            } else if (c >= 0x20 && c <= 0x2F) {
                FState = TState::Intermediate;
            } else if (c >= 0x30 && c <= 0x7E) {
                // A two-byte sequence (keypad modes, saving the cursor, index, reset): gone.
                FState = TState::Ground;
                FSequence.clear();
                ++p;
                continue;
            } else {
                // An ESC that starts no sequence stays in the text; the byte after it is
                // read on its own.
                FState = TState::Ground;
                FSequence.clear();
                Write(&kEsc, 1);
                continue;
            }
            FSequence += c;
            ++p;
            continue;
        case TState::Intermediate:
            if (c >= 0x20 && c <= 0x2F) {
                FSequence += c;
            } else if (c >= 0x30 && c <= 0x7E) {
                // A character set designation and its kin: gone.
                FState = TState::Ground;
                FSequence.clear();
            } else {
                GiveUpSequence();
                continue;
            }
            ++p;
            break;
        case TState::Csi:
            if (c >= 0x20 && c <= 0x3F) {
                FSequence += c;
            } else if (c >= 0x40 && c <= 0x7E) {
                ++p;
                EndSequence(c);
                continue;
            } else {
                GiveUpSequence();
                continue;
            }
            ++p;
            break;
        case TState::String: {
            // A title, a hyperlink, a device control string: everything up to its end goes.
            const bool osc = FSequence.size() > 1 && FSequence[1] == ']';
            if ((c == 0x07 && osc) || c == 0x18 || c == 0x1A) {
                FState = TState::Ground;
                FSequence.clear();
            } else if (c == kEsc) {
                FState = TState::StringEscape;
                FSequence += c;
            } else {
                FSequence += c;
            }
            ++p;
            break;
        }
        case TState::StringEscape:
            if (c == '\\') {
                FState = TState::Ground;
                FSequence.clear();
                ++p;
            } else {
                // The string ends there, and the ESC starts what comes next.
                FState = TState::Escape;
                FSequence.assign(1, kEsc);
            }
            continue;
        }
        if (FSequence.size() > kLongestSequence)
            GiveUpSequence();
    }
}

void TTerminalText::GiveUpSequence() {
    const std::string bytes = std::move(FSequence);
    FSequence.clear();
    FState = TState::Ground;
    if (bytes.empty())
        return;
    Write(bytes.data(), 1);
    Process(bytes.data() + 1, bytes.size() - 1, false);
}

void TTerminalText::EndSequence(char final) {
    FState = TState::Ground;
    const std::string_view params = std::string_view(FSequence).substr(2);
    const bool plain = params.empty() || (params.front() != '<' && params.front() != '=' &&
                                          params.front() != '>' && params.front() != '?');
    const bool noIntermediate =
        std::none_of(params.begin(), params.end(), [](char b) { return b >= 0x20 && b <= 0x2F; });
    if (plain && noIntermediate) {
        if (final == 'm')
            ApplySgr();
        else if (final == 'K')
            EraseInLine(params.empty() ? 0 : std::atoi(std::string(params).c_str()));
    }
    FSequence.clear();
}

void TTerminalText::ApplySgr() {
    // The parameters, each with whether a colon (a sub-parameter) came before it.
    constexpr std::size_t kMost = 64;
    int values[kMost];
    bool colon[kMost];
    std::size_t count = 0;
    {
        int value = 0;
        bool afterColon = false;
        const std::string_view params = std::string_view(FSequence).substr(2);
        for (std::size_t i = 0; i <= params.size(); ++i) {
            const char b = i < params.size() ? params[i] : ';';
            if (b >= '0' && b <= '9') {
                value = std::min(value * 10 + (b - '0'), 1 << 20);
                continue;
            }
            if (count < kMost) {
                values[count] = value;
                colon[count] = afterColon;
                ++count;
            }
            value = 0;
            afterColon = b == ':';
        }
    }
    const auto colourOf = [](const int *v, std::size_t n, std::size_t &used) -> std::int32_t {
        // After 38 or 48: "5;N" or "2;R;G;B" (in the colon form "2:CS:R:G:B" too).
        used = 0;
        if (n >= 2 && v[0] == 5) {
            used = 2;
            return v[1] <= 255 ? PaletteColour(v[1]) : -3;
        }
        if (n >= 4 && v[0] == 2) {
            used = 4;
            const int *rgb = v + 1;
            return std::min(rgb[0], 255) << 16 | std::min(rgb[1], 255) << 8 | std::min(rgb[2], 255);
        }
        used = n;
        return -3;
    };
    for (std::size_t i = 0; i < count;) {
        const int code = values[i];
        std::size_t j = i + 1;
        while (j < count && colon[j])
            ++j;
        if (j > i + 1) {
            // The colon form: the sub-parameters belong to this code alone.
            const int *sub = values + i + 1;
            std::size_t n = j - i - 1;
            if (code == 38 || code == 48) {
                if (n >= 5 && sub[0] == 2) {
                    // "2:CS:R:G:B": the colour space is left out.
                    const int rgb[4] = {2, sub[2], sub[3], sub[4]};
                    std::size_t used;
                    const std::int32_t colour = colourOf(rgb, 4, used);
                    (code == 38 ? FSgr.Fore : FSgr.Back) = colour;
                } else {
                    std::size_t used;
                    const std::int32_t colour = colourOf(sub, n, used);
                    if (colour != -3)
                        (code == 38 ? FSgr.Fore : FSgr.Back) = colour;
                }
            } else if (code == 4) {
                FSgr.Underline = sub[0] != 0;
            }
            i = j;
            continue;
        }
        ++i;
        switch (code) {
        case 0:
            FSgr = {};
            break;
        case 1:
            FSgr.Bold = true;
            break;
        case 2:
            FSgr.Faint = true;
            break;
        case 3:
            FSgr.Italic = true;
            break;
        case 4:
        case 21:
            FSgr.Underline = true;
            break;
        case 7:
            FSgr.Inverse = true;
            break;
        case 22:
            FSgr.Bold = FSgr.Faint = false;
            break;
        case 23:
            FSgr.Italic = false;
            break;
        case 24:
            FSgr.Underline = false;
            break;
        case 27:
            FSgr.Inverse = false;
            break;
        case 39:
            FSgr.Fore = TTextStyle::kViewText;
            break;
        case 49:
            FSgr.Back = TTextStyle::kViewBack;
            break;
        case 38:
        case 48: {
            std::size_t used;
            const std::int32_t colour = colourOf(values + i, count - i, used);
            if (colour != -3)
                (code == 38 ? FSgr.Fore : FSgr.Back) = colour;
            i += used;
            break;
        }
        default:
            if (code >= 30 && code <= 37)
                FSgr.Fore = PaletteColour(code - 30);
            else if (code >= 40 && code <= 47)
                FSgr.Back = PaletteColour(code - 40);
            else if (code >= 90 && code <= 97)
                FSgr.Fore = PaletteColour(code - 90 + 8);
            else if (code >= 100 && code <= 107)
                FSgr.Back = PaletteColour(code - 100 + 8);
            break;
        }
    }
    SetStyle();
}

void TTerminalText::SetPlainFore(std::int32_t fore) {
    FPlainFore = fore;
    SetStyle();
}

void TTerminalText::SetStyle() {
    // The stream's own colour stands in for the view's text colour: the program's colours,
    // where it asks for any, win over it.
    const std::int32_t fore = FSgr.Fore == TTextStyle::kViewText ? FPlainFore : FSgr.Fore;
    TTextStyle look;
    look.Fore = FSgr.Inverse ? FSgr.Back : fore;
    look.Back = FSgr.Inverse ? fore : FSgr.Back;
    look.Bold = FSgr.Bold;
    look.Faint = FSgr.Faint;
    look.Italic = FSgr.Italic;
    look.Underline = FSgr.Underline;
    FStyle = FStyles.StyleOf(look);
}

std::size_t TTerminalText::CharLengthAt(const std::string &s, std::size_t at) const {
    return CharLength(s, at, FKind);
}

void TTerminalText::MarkChanged(std::size_t from) {
    if (from < FShown)
        FChangedFrom = std::min(FChangedFrom, from);
}

void TTerminalText::Write(const char *p, std::size_t n) {
    const char style = static_cast<char>(FStyle);
    while (n > 0) {
        if (FCursor == FLine.size()) {
            FLine.append(p, n);
            FLineStyles.append(n, style);
            FCursor += n;
            return;
        }
        // Over what is there, a character for a character.
        const std::size_t length = CharLengthOf(p, n, FKind);
        const std::size_t old = CharLengthAt(FLine, FCursor);
        MarkChanged(FCursor);
        FLine.replace(FCursor, old, p, length);
        FLineStyles.replace(FCursor, old, length, style);
        FCursor += length;
        p += length;
        n -= length;
    }
}

void TTerminalText::LineFeed() {
    EmitLine(true);
}

void TTerminalText::ResolvePendingCr(bool) {
    FPendingCr = false;
    CarriageReturn();
}

void TTerminalText::CarriageReturn() {
    FCursor = 0;
}

void TTerminalText::Backspace() {
    if (FCursor == 0)
        return;
    if (FKind == TCodePageKind::Dbcs932) {
        // A trail byte may look like a lead byte: the characters are counted from the start.
        std::size_t at = 0;
        for (;;) {
            const std::size_t next = at + CharLengthAt(FLine, at);
            if (next >= FCursor)
                break;
            at = next;
        }
        FCursor = at;
    } else if (FKind == TCodePageKind::Utf8) {
        do
            --FCursor;
        while (FCursor > 0 && (static_cast<unsigned char>(FLine[FCursor]) & 0xC0) == 0x80);
    } else {
        --FCursor;
    }
}

void TTerminalText::EraseInLine(int mode) {
    // The characters before the cursor (its column).
    const auto charsBefore = [this](std::size_t to) {
        if (FKind == TCodePageKind::SingleByte)
            return to;
        std::size_t count = 0;
        for (std::size_t at = 0; at < to; at += CharLengthAt(FLine, at))
            ++count;
        return count;
    };
    switch (mode) {
    case 0:
        if (FCursor < FLine.size()) {
            MarkChanged(FCursor);
            FLine.resize(FCursor);
            FLineStyles.resize(FCursor);
        }
        break;
    case 1: {
        // From the start up to the cursor, its own character included, blanks.
        const bool onChar = FCursor < FLine.size();
        const std::size_t end = onChar ? FCursor + CharLengthAt(FLine, FCursor) : FLine.size();
        const std::size_t before = charsBefore(FCursor);
        const std::size_t blanks = charsBefore(end);
        if (end > 0)
            MarkChanged(0);
        FLine.replace(0, end, blanks, ' ');
        FLineStyles.replace(0, end, blanks, '\0');
        FCursor = before;
        break;
    }
    case 2: {
        const std::size_t before = charsBefore(FCursor);
        if (!FLine.empty())
            MarkChanged(0);
        FLine.assign(before, ' ');
        FLineStyles.assign(before, '\0');
        FCursor = before;
        break;
    }
    default:
        break;
    }
}

void TTerminalText::EmitLine(bool withBreak) {
    std::size_t from = FShown;
    if (FShown > 0 && FChangedFrom < FShown) {
        // The view shows an older state of this line as its last line: it is written anew.
        FRewrite = true;
        from = 0;
    }
    from = std::min(from, FLine.size());
    AppendOutput(FLine.data() + from, FLineStyles.data() + from, FLine.size() - from);
    FChangedFrom = std::string::npos;
    if (withBreak) {
        FOut += FBreak;
        FLine.clear();
        FLineStyles.clear();
        FCursor = 0;
        FShown = 0;
    } else {
        FShown = FLine.size();
    }
}

void TTerminalText::AppendOutputRun(const char *text, std::size_t n, int style) {
    if (n == 0)
        return;
    const std::size_t start = FOut.size();
    FOut.append(text, n);
    if (style == 0)
        return;
    if (!FRuns.empty() && FRuns.back().Style == style &&
        FRuns.back().Start + FRuns.back().Length == start)
        FRuns.back().Length += n;
    else
        FRuns.push_back({start, n, style});
}

void TTerminalText::AppendOutput(const char *text, const char *styles, std::size_t n) {
    std::size_t i = 0;
    while (i < n) {
        std::size_t j = i + 1;
        while (j < n && styles[j] == styles[i])
            ++j;
        AppendOutputRun(text + i, j - i, static_cast<unsigned char>(styles[i]));
        i = j;
    }
}
