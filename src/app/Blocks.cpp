// The blocks of the output view and the words of a run's end.
#include "Blocks.h"

#include <algorithm>
#include <cstdio>

namespace {

// Linux's numbers (the generic ones, shared by x86 and ARM); 32 and 33 are the C library's own.
const char *const kSignalNames[] = {
    nullptr,     "SIGHUP",  "SIGINT",    "SIGQUIT", "SIGILL",   "SIGTRAP", "SIGABRT", "SIGBUS",
    "SIGFPE",    "SIGKILL", "SIGUSR1",   "SIGSEGV", "SIGUSR2",  "SIGPIPE", "SIGALRM", "SIGTERM",
    "SIGSTKFLT", "SIGCHLD", "SIGCONT",   "SIGSTOP", "SIGTSTP",  "SIGTTIN", "SIGTTOU", "SIGURG",
    "SIGXCPU",   "SIGXFSZ", "SIGVTALRM", "SIGPROF", "SIGWINCH", "SIGIO",   "SIGPWR",  "SIGSYS",
};
constexpr std::uint32_t kFirstRealTimeSignal = 34;
constexpr std::uint32_t kLastRealTimeSignal = 64;

struct TExceptionName {
    std::uint32_t Code;
    const char *Name;
};

// The exception statuses a user meets as a program's end, in the words of the window.
const TExceptionName kExceptionNames[] = {
    {0x80000003u, "ブレークポイント"},
    {0xC0000005u, "アクセス違反"},
    {0xC0000006u, "ページ内エラー"},
    {0xC0000008u, "無効なハンドル"},
    {0xC0000017u, "メモリ不足"},
    {0xC000001Du, "不正な命令"},
    {0xC0000025u, "継続できない例外"},
    {0xC000008Cu, "配列の範囲外"},
    {0xC000008Eu, "浮動小数点の 0 除算"},
    {0xC0000090u, "浮動小数点の無効な演算"},
    {0xC0000094u, "整数の 0 除算"},
    {0xC0000095u, "整数のオーバーフロー"},
    {0xC0000096u, "特権命令"},
    {0xC00000FDu, "スタック オーバーフロー"},
    {0xC0000135u, "DLL が見つかりません"},
    {0xC0000139u, "エントリ ポイントが見つかりません"},
    {0xC000013Au, "Ctrl+C で終了"},
    {0xC0000142u, "DLL の初期化に失敗"},
    {0xC0000374u, "ヒープの破損"},
    {0xC0000409u, "スタック バッファー オーバーラン"},
    {0xC0000420u, "アサーションの失敗"},
};

// Exit codes from here up are statuses, shown in hexadecimal as the system documents them;
// from kNegativeFrom up they are small negative numbers (exit(-1)), shown as such.
constexpr std::uint32_t kStatusFrom = 0x80000000u;
constexpr std::uint32_t kNegativeFrom = 0xFFFF0000u;

AnsiString Hex(std::uint32_t code) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(code));
    return text;
}

AnsiString ExitCodeText(std::uint32_t code) {
    if (code < kStatusFrom)
        return std::to_string(code);
    if (code >= kNegativeFrom)
        return std::to_string(static_cast<std::int64_t>(code) - 0x100000000LL);
    const AnsiString name = ExceptionName(code);
    return name.empty() ? Hex(code) : Hex(code) + " " + name;
}

AnsiString TwoDigits(int n) {
    char text[8];
    std::snprintf(text, sizeof text, "%02d", n);
    return text;
}

AnsiString MinutesAndSeconds(long long seconds) {
    return std::to_string(seconds / 60) + " 分 " + std::to_string(seconds % 60) + " 秒";
}

} // namespace

AnsiString SignalName(std::uint32_t signal) {
    if (signal < std::size(kSignalNames) && kSignalNames[signal])
        return kSignalNames[signal];
    if (signal >= kFirstRealTimeSignal && signal <= kLastRealTimeSignal)
        return signal == kFirstRealTimeSignal
                   ? "SIGRTMIN"
                   : "SIGRTMIN+" + std::to_string(signal - kFirstRealTimeSignal);
    return {};
}

AnsiString ExceptionName(std::uint32_t code) {
    for (const TExceptionName &e : kExceptionNames)
        if (e.Code == code)
            return e.Name;
    return {};
}

AnsiString RunStatusText(const TRunEnd &end) {
    if (end.Stopped)
        return "中止";
    switch (end.How) {
    case TChildEnd::Exited:
        return end.Code == 0 ? "成功" : "終了コード " + ExitCodeText(end.Code);
    case TChildEnd::Signalled: {
        const AnsiString name = SignalName(end.Code);
        return "シグナル " + (name.empty() ? std::to_string(end.Code) : name);
    }
    case TChildEnd::Unknown:
        break;
    }
    return "終了状態不明";
}

AnsiString DurationText(std::chrono::steady_clock::duration duration) {
    using namespace std::chrono;
    const long long ms = std::max<long long>(0, duration_cast<milliseconds>(duration).count());
    if (ms < 1000)
        return std::to_string(ms) + " ms";
    if (ms < 60000)
        return std::to_string(ms / 1000) + "." + std::to_string(ms % 1000 / 100) + " 秒";
    return MinutesAndSeconds(ms / 1000);
}

AnsiString ElapsedText(std::chrono::steady_clock::duration elapsed) {
    using namespace std::chrono;
    const long long s = std::max<long long>(0, duration_cast<seconds>(elapsed).count());
    return s < 60 ? std::to_string(s) + " 秒" : MinutesAndSeconds(s);
}

AnsiString TimeOfDayText(const std::tm &time) {
    return TwoDigits(time.tm_hour) + ":" + TwoDigits(time.tm_min) + ":" + TwoDigits(time.tm_sec);
}

AnsiString EndTimeText(std::chrono::system_clock::time_point endedAt) {
    const std::time_t t = std::chrono::system_clock::to_time_t(endedAt);
    // The window's one thread is the only caller: localtime's shared result is safe here.
    const std::tm *local = std::localtime(&t);
    return local ? TimeOfDayText(*local) : AnsiString("--:--:--");
}

AnsiString RunSummaryText(const TRunEnd &end) {
    return RunStatusText(end) + "、" + DurationText(end.Duration()) + "、" +
           EndTimeText(end.EndedAt) + " に終了";
}

bool NotifiesEnd(const TRunEnd &end, int notifyAfterSeconds, bool windowActive) {
    return notifyAfterSeconds > 0 && !windowActive &&
           end.Duration() >= std::chrono::seconds(notifyAfterSeconds);
}

TBlockMark MarkOf(const TBlock &block) {
    if (block.Running)
        return TBlockMark::Running;
    if (block.End.Stopped)
        return TBlockMark::Stopped;
    return block.End.How == TChildEnd::Exited && block.End.Code == 0 ? TBlockMark::Success
                                                                     : TBlockMark::Failure;
}

AnsiString AnnotationText(const TBlock &block, std::chrono::steady_clock::time_point now) {
    if (block.Running)
        return "実行中 " + ElapsedText(now - block.End.Started);
    return RunStatusText(block.End) + "  " + DurationText(block.End.Duration()) + "  " +
           EndTimeText(block.End.EndedAt);
}

TBlockId TBlocks::Start(int line, int outputLine, std::chrono::steady_clock::time_point started) {
    TBlock block;
    block.Id = FNextId++;
    block.Line = line;
    block.OutputLine = outputLine;
    block.End.Started = started;
    // Runs begin at the end of the view, so this is the end of the list; a view typed into
    // meanwhile keeps the order all the same.
    const auto at = std::upper_bound(FBlocks.begin(), FBlocks.end(), line,
                                     [](int l, const TBlock &b) { return l < b.Line; });
    FBlocks.insert(at, block);
    return block.Id;
}

const TBlock *TBlocks::Finish(TBlockId id, const TRunEnd &end, int promptLine) {
    TBlock *block = FindMutable(id);
    if (!block)
        return nullptr;
    const auto started = block->End.Started;
    block->End = end;
    // The run's own start when the runner gave none (it failed to start the child).
    if (end.Started == std::chrono::steady_clock::time_point{})
        block->End.Started = started;
    block->PromptLine = promptLine;
    block->Running = false;
    return block;
}

void TBlocks::Remove(TBlockId id) {
    if (const TBlock *block = Find(id))
        FBlocks.erase(FBlocks.begin() + (block - FBlocks.data()));
}

TBlock *TBlocks::FindMutable(TBlockId id) {
    // Runs still going on are the newest: the search starts from the end.
    for (auto it = FBlocks.rbegin(); it != FBlocks.rend(); ++it)
        if (it->Id == id)
            return &*it;
    return nullptr;
}

const TBlock *TBlocks::Find(TBlockId id) const {
    return const_cast<TBlocks *>(this)->FindMutable(id);
}

void TBlocks::LinesInserted(int firstMoved, int count) {
    const auto move = [&](int &line) {
        if (line >= firstMoved)
            line += count;
    };
    for (TBlock &b : FBlocks) {
        move(b.Line);
        move(b.OutputLine);
        if (b.PromptLine >= 0)
            move(b.PromptLine);
    }
}

void TBlocks::LinesRemoved(int line, int count) {
    const auto move = [&](int &l) {
        if (l > line + count)
            l -= count;
        else if (l > line)
            l = line;
    };
    for (TBlock &b : FBlocks) {
        move(b.Line);
        move(b.OutputLine);
        if (b.PromptLine >= 0)
            move(b.PromptLine);
    }
}

const TBlock *TBlocks::At(int line) const {
    // The blocks that begin on or above the line, nearest first: the first that reaches down to
    // it holds it (a run going on reaches to the end of the view).
    auto it = std::upper_bound(FBlocks.begin(), FBlocks.end(), line,
                               [](int l, const TBlock &b) { return l < b.Line; });
    while (it != FBlocks.begin()) {
        --it;
        if (it->Running || line <= it->PromptLine)
            return &*it;
    }
    return nullptr;
}

std::optional<int> TBlocks::PreviousTypedLine(int line) const {
    const auto it = std::lower_bound(FBlocks.begin(), FBlocks.end(), line,
                                     [](const TBlock &b, int l) { return b.Line < l; });
    if (it == FBlocks.begin())
        return std::nullopt;
    return std::prev(it)->Line;
}

std::optional<int> TBlocks::NextTypedLine(int line) const {
    const auto it = std::upper_bound(FBlocks.begin(), FBlocks.end(), line,
                                     [](int l, const TBlock &b) { return l < b.Line; });
    if (it == FBlocks.end())
        return std::nullopt;
    return it->Line;
}

bool TBlocks::AnyRunning() const {
    return std::any_of(FBlocks.begin(), FBlocks.end(), [](const TBlock &b) { return b.Running; });
}
