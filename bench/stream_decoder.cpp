// What reading a child's output into UTF-8 costs: code page 932 text (and the same text in UTF-8)
// through the stream decoder in the runner's 64 KiB reads, beside a plain copy of the same reads
// into a string, which is what the view's path does with the bytes today. Then the save's choice
// on the decoded text. Runs on both builds (under wine:
// wine.sh run bench/bench_stream_decoder.exe).
// Usage: bench_stream_decoder [MB] (default 64). Rounds alternate; medians of processor time and
// of the clock (wine counts a thread's processor time in steps of 10 ms or more). "ratio=" is the
// decoder's processor time over the copy's.
#include "rtl/CodePages.h"
#include "rtl/StreamDecoder.h"
#include "rtl/SysUtils.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kRounds = 5;
constexpr std::size_t kRead = 64 * 1024;
constexpr double kMiB = 1024.0 * 1024.0;
using Clock = std::chrono::steady_clock;

// Processor time and time on the clock of one round.
struct TTimes {
    double Cpu;
    double Wall;
};

class TStopwatch {
public:
    TStopwatch() : FCpu(ThreadCpuSeconds()), FWall(Clock::now()) {}
    TTimes Stop() const {
        return {ThreadCpuSeconds() - FCpu,
                std::chrono::duration<double>(Clock::now() - FWall).count()};
    }

private:
    double FCpu;
    Clock::time_point FWall;
};

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

struct TMedians {
    std::vector<double> Cpu, Wall;
    void Add(TTimes t) {
        Cpu.push_back(t.Cpu);
        Wall.push_back(t.Wall);
    }
};

// Lines as a Japanese system's console shows them: a directory listing, messages, half-width
// kana, some plain ASCII.
const char *const kLines[] = {
    "2024/01/15  09:30    <DIR>          日本語のフォルダ\r\n",
    "2024/01/15  09:31            12,345 報告書（第三版）.txt\r\n",
    "指定されたパスが見つかりません。ﾃｽﾄﾃﾞｰﾀ ｶﾀｶﾅ\r\n",
    "Build succeeded: 0 warnings, 0 errors in 3.2 seconds\r\n",
    "ドライブ C のボリューム ラベルは Windows です\r\n",
};

std::string Text(std::size_t bytes, bool codePage) {
    std::string line;
    for (const char *l : kLines) {
        if (!codePage)
            line += l;
        else if (!CodePages::EncodeExactly(l, 932, line)) {
            std::fprintf(stderr, "this system has no code page 932\n");
            std::exit(1);
        }
    }
    std::string text;
    text.reserve(bytes + line.size());
    while (text.size() < bytes)
        text += line;
    return text;
}

// The runner's reads as they reach the view's path: plainly appended.
TTimes Copy(const std::string &in, std::string &out) {
    out.clear();
    const TStopwatch watch;
    for (std::size_t i = 0; i < in.size(); i += kRead)
        out.append(in, i, std::min(kRead, in.size() - i));
    return watch.Stop();
}

TTimes Decode(const std::string &in, std::string &out) {
    out.clear();
    const TStopwatch watch;
    TStreamDecoder decoder(TStreamEncoding::Auto, {932, 932});
    for (std::size_t i = 0; i < in.size(); i += kRead)
        decoder.Decode(std::string_view(in).substr(i, kRead), out);
    decoder.Finish(out);
    return watch.Stop();
}

void Print(const char *name, double mb, const TMedians &m) {
    const double cpu = Median(m.Cpu), wall = Median(m.Wall);
    std::printf("  %-8s %7.3f s cpu (%6.0f MB/s)  %7.3f s clock (%6.0f MB/s)\n", name, cpu,
                mb / cpu, wall, mb / wall);
}

void Row(const char *name, const std::string &in) {
    TMedians copy, decode;
    std::string copied, decoded;
    for (int round = 0; round < kRounds; ++round) {
        copy.Add(Copy(in, copied));
        decode.Add(Decode(in, decoded));
    }
    const double mb = static_cast<double>(in.size()) / kMiB;
    std::printf("%s, %.0f MB in %zu KiB reads (%.0f MB of UTF-8 out):\n", name, mb, kRead / 1024,
                static_cast<double>(decoded.size()) / kMiB);
    Print("copy", mb, copy);
    Print("decoder", mb, decode);
    // A copy too short for the thread's clock (wine's) is weighed by the clock alone.
    const double cpu = Median(copy.Cpu) > 0 ? Median(decode.Cpu) / Median(copy.Cpu) : 0;
    const double wall = Median(decode.Wall) / Median(copy.Wall);
    std::printf("  ratio=%.2f (clock %.2f)\n", cpu > 0 ? cpu : wall, wall);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv) {
    const std::size_t mb = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 64;
    const std::string sjis = Text(mb << 20, true);
    const std::string utf8 = Text(mb << 20, false);
    // The table of code page 932 is built at its first use, once for the program's life.
    const TStopwatch watch;
    std::string first;
    TStreamDecoder(TStreamEncoding::Auto, {932, 932}).Decode("\x82\xA0", first);
    const TTimes built = watch.Stop();
    std::printf("code page 932 table built in %.1f ms cpu, %.1f ms clock\n", built.Cpu * 1e3,
                built.Wall * 1e3);
    Row("code page 932", sjis);
    Row("UTF-8", utf8);

    // The save of the decoded code page text: ANSI, every character through the way back.
    std::string view;
    Decode(sjis, view);
    TMedians save;
    std::size_t written = 0;
    for (int round = 0; round < kRounds; ++round) {
        const TStopwatch saving;
        const TSavedText saved = EncodeForSave(view, 932);
        save.Add(saving.Stop());
        if (saved.Encoding != TSavedEncoding::Ansi || saved.Bytes != sjis) {
            std::fprintf(stderr, "the save did not give back the code page text\n");
            return 1;
        }
        written = saved.Bytes.size();
    }
    std::printf("save of the decoded text (%.0f MB) as code page 932 (%.0f MB):\n",
                static_cast<double>(view.size()) / kMiB, static_cast<double>(written) / kMiB);
    Print("save", static_cast<double>(view.size()) / kMiB, save);
    return 0;
}
