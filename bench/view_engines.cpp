// The output view's engine weighed for the Linux build: Scintilla's Qt layer (ScintillaEditBase,
// the component the Windows view already runs on) beside QPlainTextEdit, today's view, in the same
// run (Qt offscreen), rounds alternating between the two, medians.
//
// Both widgets are fed the way the program's TMemo::AppendText feeds its view: slices of lines
// sized to about 3 ms of this thread's processor time, the window's events served every 6 ms
// between slices and the view told of what came in at most once a frame. QPlainTextEdit is set up
// and appended to as the Qt backend does it (the text converted to UTF-16, the layout's notices
// held back to one a frame); Scintilla as the Windows backend sets it up (bytes in as UTF-8 with
// SCI_APPENDTEXT, no undo history, no style bytes, no change notices), with wrapping on. Both
// have the view's font (IPAGothic 13 px) and wrap at the widget's width.
//
// Usage: bench_view_engines [--nowrap] [ROW...] with ROW among append, lines, startup (default:
// all). With --nowrap both views are set not to wrap (the program's own default).
// Rows:
//   append   10 MB and 50 MB of 66-byte lines: processor time of this thread to the end shown and
//            the view idle again, and the longest gap of a 1 ms timer (the window's events);
//   lines    1,048,576 lines of "y\n" (the view's content after 1 GB of `yes` with the default
//            line limit), each engine in a process of its own: resident memory grown per line,
//            and the process's peak;
//   startup  creating and showing each widget in an otherwise bare window, in a fresh process
//            (first use of the engine's fonts and code included).
// Each figure is printed beside QPlainTextEdit's, then one `NAME ratio=` line: Scintilla's figure
// over QPlainTextEdit's (below 1.00: Scintilla costs less).
#include "GapWatch.h"

#include "Scintilla.h"
#include "ScintillaEditBase.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFont>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

extern char **environ;

namespace {

using bench::Clock;
using bench::Median;
using bench::Ms;
using bench::TGapWatch;

double ThreadCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

// A line of /proc/self/status in KiB (VmRSS: resident now; VmHWM: the peak so far).
double StatusKiB(const char *field) {
    FILE *f = std::fopen("/proc/self/status", "r");
    if (!f)
        return 0;
    char line[256];
    double value = 0;
    const std::size_t length = std::strlen(field);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, field, length) == 0 && line[length] == ':')
            value = std::atof(line + length + 1);
    std::fclose(f);
    return value;
}

// Whether both views wrap lines at their width (--nowrap: neither does).
bool gWrap = true;

QFont ViewFont() {
    QFont font;
    font.setFamilies({QStringLiteral("IPAGothic")});
    font.setPixelSize(13);
    return font;
}

// One engine behind the view: takes bytes at its end, shows what came in.
class TEngine {
public:
    virtual ~TEngine() = default;
    virtual QWidget *Widget() = 0;
    virtual void Append(std::string_view bytes) = 0;
    // Told at most once a frame while text comes in, and at the end with the caret moved there.
    virtual void ShowAppended(bool caretToEnd) = 0;
    // The characters held (the text here is ASCII: as many as its bytes).
    virtual long long Length() = 0;
};

// Today's view: what forms/qt does with its QPlainTextEdit.
class TPlainEngine : public TEngine {
public:
    TPlainEngine() {
        FEdit.setTabChangesFocus(true);
        FEdit.setFont(ViewFont());
        FEdit.setLineWrapMode(gWrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
        FEdit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        FEdit.setHorizontalScrollBarPolicy(gWrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    }
    QWidget *Widget() override { return &FEdit; }
    void Append(std::string_view bytes) override {
        const QString q = QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size()));
        QTextDocument *doc = FEdit.document();
        QTextCursor c(doc);
        c.movePosition(QTextCursor::End);
        QAbstractTextDocumentLayout *layout = doc->documentLayout();
        const bool wasBlocked = layout->blockSignals(true);
        c.insertText(q);
        layout->blockSignals(wasBlocked);
    }
    void ShowAppended(bool caretToEnd) override {
        QTextDocument *doc = FEdit.document();
        QAbstractTextDocumentLayout *layout = doc->documentLayout();
        emit layout->documentSizeChanged(layout->documentSize());
        const int lastVisible =
            FEdit.cursorForPosition(QPoint(0, FEdit.viewport()->height())).block().blockNumber();
        if (lastVisible + 1 >= FShownBlocks)
            FEdit.viewport()->update();
        FShownBlocks = caretToEnd ? 0 : doc->blockCount();
        if (!caretToEnd)
            return;
        QTextCursor c(doc);
        c.movePosition(QTextCursor::End);
        FEdit.setTextCursor(c);
        FEdit.ensureCursorVisible();
    }
    long long Length() override { return FEdit.document()->characterCount() - 1; }

private:
    QPlainTextEdit FEdit;
    int FShownBlocks = 0;
};

// The candidate: Scintilla's Qt layer set up as the Windows view sets up its component.
class TScintillaEngine : public TEngine {
public:
    TScintillaEngine() {
        const sptr_t document = Sci(SCI_CREATEDOCUMENT, 0, SC_DOCUMENTOPTION_STYLES_NONE);
        if (document) {
            Sci(SCI_SETDOCPOINTER, 0, document);
            Sci(SCI_RELEASEDOCUMENT, 0, document);
        }
        Sci(SCI_SETCODEPAGE, SC_CP_UTF8);
        Sci(SCI_SETUNDOCOLLECTION, 0);
        Sci(SCI_EMPTYUNDOBUFFER);
        // No notice (and no copy of the inserted text in a signal) for every change.
        Sci(SCI_SETMODEVENTMASK, SC_MOD_NONE);
        Sci(SCI_SETCOMMANDEVENTS, 0);
        for (int margin = 0; margin < SC_MAX_MARGIN; ++margin)
            Sci(SCI_SETMARGINWIDTHN, margin, 0);
        Sci(SCI_SETMARGINLEFT, 0, 2);
        Sci(SCI_SETSCROLLWIDTH, 1);
        Sci(SCI_SETSCROLLWIDTHTRACKING, 1);
        Sci(SCI_SETENDATLASTLINE, 1);
        Sci(SCI_SETWRAPMODE, gWrap ? SC_WRAP_WORD : SC_WRAP_NONE);
        // 13 px in points at the density the layer turns points into pixels with.
        const int dpi = FEdit.logicalDpiY() > 0 ? FEdit.logicalDpiY() : 96;
        Sci(SCI_STYLESETSIZEFRACTIONAL, STYLE_DEFAULT, 13 * 72 * SC_FONT_SIZE_MULTIPLIER / dpi);
        Sci(SCI_STYLESETFONT, STYLE_DEFAULT, reinterpret_cast<sptr_t>("IPAGothic"));
        Sci(SCI_STYLECLEARALL);
        FEdit.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
        FEdit.setHorizontalScrollBarPolicy(gWrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAlwaysOn);
    }
    QWidget *Widget() override { return &FEdit; }
    void Append(std::string_view bytes) override {
        Sci(SCI_APPENDTEXT, bytes.size(), reinterpret_cast<sptr_t>(bytes.data()));
    }
    void ShowAppended(bool caretToEnd) override {
        // The component repaints what changed by itself; the caret and the scrolling are ours.
        // The caret to the end and the last lines scrolled into the view, without SCI_DOCUMENTEND:
        // with wrapping on, that wraps every line of the document at once to find where the end
        // is shown (4 s for 10 MB, the window frozen meanwhile). Set this way, the component
        // wraps the lines it shows and the rest when idle, a slice at a time.
        if (!caretToEnd)
            return;
        Sci(SCI_SETEMPTYSELECTION, Sci(SCI_GETLENGTH));
        const sptr_t last = Sci(SCI_VISIBLEFROMDOCLINE, Sci(SCI_GETLINECOUNT) - 1);
        Sci(SCI_SETFIRSTVISIBLELINE, std::max<sptr_t>(0, last - Sci(SCI_LINESONSCREEN) + 1));
    }
    long long Length() override { return Sci(SCI_GETLENGTH); }
    sptr_t Sci(unsigned int message, uptr_t w = 0, sptr_t l = 0) {
        return FEdit.send(message, w, l);
    }

private:
    ScintillaEditBase FEdit;
};

enum class TKind { Plain, Scintilla };

const char *Name(TKind kind) {
    return kind == TKind::Plain ? "QPlainTextEdit" : "Scintilla";
}

std::unique_ptr<TEngine> MakeEngine(TKind kind) {
    if (kind == TKind::Plain)
        return std::make_unique<TPlainEngine>();
    return std::make_unique<TScintillaEngine>();
}

// A bare window of the program's size with the view filling it.
class TWindow {
public:
    TWindow() {
        FLayout = new QVBoxLayout(&FWindow);
        FLayout->setContentsMargins(0, 0, 0, 0);
        FWindow.resize(658, 446);
        FWindow.show();
        QCoreApplication::processEvents();
    }
    void Put(TEngine &engine) {
        FLayout->addWidget(engine.Widget());
        engine.Widget()->show();
        engine.Widget()->repaint();
        QCoreApplication::processEvents();
    }

private:
    QWidget FWindow;
    QVBoxLayout *FLayout;
};

// The program's slicing, as TMemo::AppendText does it: a slice ends after a line break, its size
// in lines follows the processor time the slices before it took, the window's events are served
// between slices every 6 ms and the view is told of what came in at most every 16 ms.
// The longest slice and the longest serving of the window's events in the last AppendInSlices,
// processor time (ms): which of the two kept the window waiting.
double gLongestSliceMs = 0, gLongestServeMs = 0, gSlicesMs = 0, gServingMs = 0;

void AppendInSlices(TEngine &engine, std::string_view text) {
    gLongestSliceMs = gLongestServeMs = gSlicesMs = gServingMs = 0;
    constexpr double kSliceCpuMs = 3;
    constexpr double kMeasureCpuMs = 50;
    constexpr std::size_t kFirstSliceLines = 512, kFewestSliceLines = 16,
                          kMostSliceLines = 64 * 1024;
    constexpr auto kServeEvery = std::chrono::milliseconds(6);
    constexpr auto kShowEvery = std::chrono::milliseconds(16);
    auto served = Clock::now();
    auto shown = served;
    double measuredMs = 0;
    std::size_t measuredLines = 0, lines = kFirstSliceLines, from = 0;
    while (from < text.size()) {
        std::size_t to = from;
        for (std::size_t n = 0; n < lines && to < text.size(); ++n) {
            const void *found = std::memchr(text.data() + to, '\n', text.size() - to);
            to = found
                     ? static_cast<std::size_t>(static_cast<const char *>(found) - text.data()) + 1
                     : text.size();
        }
        const double cpu = ThreadCpuMs();
        engine.Append(text.substr(from, to - from));
        const double sliceMs = ThreadCpuMs() - cpu;
        gLongestSliceMs = std::max(gLongestSliceMs, sliceMs);
        gSlicesMs += sliceMs;
        from = to;
        if (from >= text.size())
            break;
        measuredMs += sliceMs;
        measuredLines += lines;
        if (measuredMs >= kMeasureCpuMs) {
            const double msPerLine = measuredMs / static_cast<double>(measuredLines);
            lines = std::clamp(static_cast<std::size_t>(kSliceCpuMs / msPerLine), kFewestSliceLines,
                               kMostSliceLines);
            measuredMs = 0;
            measuredLines = 0;
        }
        const auto now = Clock::now();
        if (now - served >= kServeEvery) {
            if (now - shown >= kShowEvery) {
                engine.ShowAppended(false);
                shown = now;
            }
            const double serveCpu = ThreadCpuMs();
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            const double servingMs = ThreadCpuMs() - serveCpu;
            gLongestServeMs = std::max(gLongestServeMs, servingMs);
            gServingMs += servingMs;
            served = Clock::now();
        }
    }
    engine.ShowAppended(true);
}

// Serves the window's events until the view has finished what it does after the text came in
// (Scintilla wraps the lines not shown when idle; Qt lays out lazily): until a tenth of a second
// in which this thread spent less than 5 ms beyond `baseMs` (what serving an idle window costs in
// a tenth of a second, the gap watch's timer included), or 30 s at most. False when the view was
// still busy at the end: its figures then leave out what it had still to do.
// Serves the window's events for `ms` milliseconds, sleeping while there are none (a timer of
// its own wakes it; processEvents with a time limit would turn without waiting).
void ServeFor(int ms) {
    QTimer wake;
    wake.start(10);
    const auto end = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < end)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

bool ServeUntilIdle(double baseMs = 0) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (Clock::now() < deadline) {
        const double cpu = ThreadCpuMs();
        ServeFor(100);
        if (ThreadCpuMs() - cpu < baseMs + 5)
            return true;
    }
    return false;
}

std::string Output(long megabytes) {
    const std::string line = "y 0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde\n";
    std::string text;
    text.reserve(static_cast<std::size_t>(megabytes) * 1000000 + line.size());
    while (text.size() < static_cast<std::size_t>(megabytes) * 1000000)
        text += line;
    return text;
}

void Ratio(const char *name, double scintilla, double plain) {
    std::printf("%s ratio=%.2f\n", name, plain > 0 ? scintilla / plain : 0);
}

// ---- rows ----

// What serving the window's events for a tenth of a second costs with the gap watch running and
// no view busy (ms of processor time, the median of five).
double IdleServingMs() {
    TGapWatch watch;
    watch.Start();
    std::vector<double> spent;
    for (int i = 0; i < 5; ++i) {
        const double cpu = ThreadCpuMs();
        ServeFor(100);
        spent.push_back(ThreadCpuMs() - cpu);
    }
    watch.StopMs();
    return Median(spent);
}

void RowAppend() {
    TWindow window;
    const double idleMs = IdleServingMs();
    std::printf("an idle window served for 100 ms with the 1 ms timer: %.1f ms cpu\n", idleMs);
    for (const long mb : {10L, 50L}) {
        const std::string text = Output(mb);
        std::vector<double> cpu[2], idleCpu[2], wall[2], gap[2], slice[2], serve[2], slices[2],
            serving[2];
        int busy[2] = {0, 0};
        for (int round = 0; round < 3; ++round) {
            for (const TKind kind : {TKind::Plain, TKind::Scintilla}) {
                const int k = static_cast<int>(kind);
                auto engine = MakeEngine(kind);
                window.Put(*engine);
                TGapWatch watch;
                watch.Start();
                const double start = ThreadCpuMs();
                const auto startClock = Clock::now();
                AppendInSlices(*engine, text);
                slice[k].push_back(gLongestSliceMs);
                serve[k].push_back(gLongestServeMs);
                slices[k].push_back(gSlicesMs);
                serving[k].push_back(gServingMs);
                QCoreApplication::processEvents();
                const double shown = ThreadCpuMs();
                wall[k].push_back(Ms(Clock::now() - startClock));
                gap[k].push_back(watch.StopMs());
                cpu[k].push_back(shown - start);
                // What the engine still does on its own afterwards, the window served meanwhile.
                watch.Start();
                if (!ServeUntilIdle(idleMs))
                    ++busy[k];
                idleCpu[k].push_back(ThreadCpuMs() - shown);
                gap[k].back() = std::max(gap[k].back(), watch.StopMs());
                // A figure of a view that did not take the whole text would mean nothing.
                if (engine->Length() != static_cast<long long>(text.size())) {
                    std::printf("append: %s holds %lld characters of %zu\n", Name(kind),
                                engine->Length(), text.size());
                    std::exit(1);
                }
            }
        }
        for (const TKind kind : {TKind::Scintilla, TKind::Plain}) {
            const int k = static_cast<int>(kind);
            std::printf("%ld MB (%zu lines of 66 bytes) into %s: %.0f ms cpu to the end shown "
                        "(%.0f ms clock), then %.0f ms cpu until idle%s; longest gap %.1f ms\n",
                        mb, text.size() / 66, Name(kind), Median(cpu[k]), Median(wall[k]),
                        Median(idleCpu[k]), busy[k] ? " (still busy after 30 s)" : "",
                        Median(gap[k]));
            std::printf("    slices %.0f ms cpu in all, the longest %.1f ms; serving the events "
                        "between them %.0f ms in all, the longest %.1f ms\n",
                        Median(slices[k]), Median(slice[k]), Median(serving[k]), Median(serve[k]));
        }
        const int s = static_cast<int>(TKind::Scintilla), p = static_cast<int>(TKind::Plain);
        Ratio(("append_" + std::to_string(mb) + "mb_cpu").c_str(),
              Median(cpu[s]) + Median(idleCpu[s]), Median(cpu[p]) + Median(idleCpu[p]));
        Ratio(("append_" + std::to_string(mb) + "mb_gap").c_str(), Median(gap[s]), Median(gap[p]));
    }
}

// Runs this program with `args` and reads its one line of figures.
std::string RunSelf(const char *self, const std::vector<std::string> &args) {
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::vector<std::string> copies{self};
    copies.insert(copies.end(), args.begin(), args.end());
    if (!gWrap)
        copies.push_back("--nowrap");
    std::vector<char *> argv;
    for (std::string &a : copies)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    const int failed = ::posix_spawn(&pid, self, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    if (failed == 0)
        ::waitpid(pid, &status, 0);
    return out;
}

constexpr long kShortLines = 1048576;

// In a process of its own: the engine in a shown window, then 1,048,576 lines of "y\n" through
// the slicing; prints the resident memory grown per line (bytes) and the process's peak (MiB).
int ChildLines(TKind kind) {
    std::string text;
    text.reserve(2 * kShortLines);
    for (long i = 0; i < kShortLines; ++i)
        text += "y\n";
    TWindow window;
    auto engine = MakeEngine(kind);
    window.Put(*engine);
    ServeUntilIdle();
    const double before = StatusKiB("VmRSS");
    const double cpu = ThreadCpuMs();
    AppendInSlices(*engine, text);
    const double shown = ThreadCpuMs();
    const bool idle = ServeUntilIdle();
    const double after = StatusKiB("VmRSS");
    if (engine->Length() != static_cast<long long>(text.size()))
        return 1;
    std::printf("%.1f %.1f %.0f %.0f %d\n", (after - before) * 1024 / kShortLines,
                StatusKiB("VmHWM") / 1024, shown - cpu, ThreadCpuMs() - shown, idle ? 0 : 1);
    return 0;
}

void RowLines(const char *self) {
    std::vector<double> perLine[2], peak[2], cpu[2], idle[2];
    int busy[2] = {0, 0};
    for (int round = 0; round < 3; ++round) {
        for (const TKind kind : {TKind::Plain, TKind::Scintilla}) {
            const int k = static_cast<int>(kind);
            const std::string out =
                RunSelf(self, {"--child-lines", kind == TKind::Plain ? "plain" : "scintilla"});
            double bytes = 0, mib = 0, shownMs = 0, idleMs = 0;
            int stillBusy = 0;
            if (std::sscanf(out.c_str(), "%lf %lf %lf %lf %d", &bytes, &mib, &shownMs, &idleMs,
                            &stillBusy) != 5) {
                std::printf("lines: the child for %s printed nothing\n", Name(kind));
                return;
            }
            perLine[k].push_back(bytes);
            peak[k].push_back(mib);
            cpu[k].push_back(shownMs);
            idle[k].push_back(idleMs);
            busy[k] += stillBusy;
        }
    }
    for (const TKind kind : {TKind::Scintilla, TKind::Plain}) {
        const int k = static_cast<int>(kind);
        std::printf("%ld lines of \"y\\n\" into %s: %.1f bytes of resident memory per line, the "
                    "process's peak %.1f MiB; %.0f ms cpu to the end shown, then %.0f ms until "
                    "idle%s\n",
                    kShortLines, Name(kind), Median(perLine[k]), Median(peak[k]), Median(cpu[k]),
                    Median(idle[k]), busy[k] ? " (still busy after 30 s)" : "");
    }
    const int s = static_cast<int>(TKind::Scintilla), p = static_cast<int>(TKind::Plain);
    Ratio("lines_bytes_per_line", Median(perLine[s]), Median(perLine[p]));
    Ratio("lines_peak", Median(peak[s]), Median(peak[p]));
    Ratio("lines_cpu", Median(cpu[s]) + Median(idle[s]), Median(cpu[p]) + Median(idle[p]));
}

// In a fresh process: a bare window shown, then the engine created, put in it, shown and painted;
// prints the processor time and the clock of that (ms), and the resident memory it added (KiB).
int ChildStartup(TKind kind) {
    TWindow window;
    const double before = StatusKiB("VmRSS");
    const double cpu = ThreadCpuMs();
    const auto start = Clock::now();
    auto engine = MakeEngine(kind);
    window.Put(*engine);
    const double took = ThreadCpuMs() - cpu;
    std::printf("%.2f %.2f %.0f\n", took, Ms(Clock::now() - start), StatusKiB("VmRSS") - before);
    return 0;
}

void RowStartup(const char *self) {
    std::vector<double> cpu[2], wall[2], kib[2];
    for (int round = 0; round < 7; ++round) {
        for (const TKind kind : {TKind::Plain, TKind::Scintilla}) {
            const int k = static_cast<int>(kind);
            const std::string out =
                RunSelf(self, {"--child-startup", kind == TKind::Plain ? "plain" : "scintilla"});
            double c = 0, w = 0, m = 0;
            if (std::sscanf(out.c_str(), "%lf %lf %lf", &c, &w, &m) != 3) {
                std::printf("startup: the child for %s printed nothing\n", Name(kind));
                return;
            }
            cpu[k].push_back(c);
            wall[k].push_back(w);
            kib[k].push_back(m);
        }
    }
    for (const TKind kind : {TKind::Scintilla, TKind::Plain}) {
        const int k = static_cast<int>(kind);
        std::printf("%s created and shown in a bare window: %.2f ms cpu (%.2f ms clock), "
                    "%.0f KiB resident memory added\n",
                    Name(kind), Median(cpu[k]), Median(wall[k]), Median(kib[k]));
    }
    const int s = static_cast<int>(TKind::Scintilla), p = static_cast<int>(TKind::Plain);
    Ratio("startup_cpu", Median(cpu[s]), Median(cpu[p]));
    Ratio("startup_memory", Median(kib[s]), Median(kib[p]));
}

} // namespace

// A look at both engines holding the same lines, for the eye: FILE-plain.png, FILE-scintilla.png.
int Shots(const char *file) {
    for (const TKind kind : {TKind::Plain, TKind::Scintilla}) {
        TWindow window;
        auto engine = MakeEngine(kind);
        window.Put(*engine);
        AppendInSlices(*engine, Output(1) + "日本語の行 " + std::string(150, 'w') + " 終わり\n");
        ServeUntilIdle();
        const std::string name =
            std::string(file) + (kind == TKind::Plain ? "-plain.png" : "-scintilla.png");
        engine->Widget()->window()->grab().save(QString::fromStdString(name));
    }
    return 0;
}

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    std::vector<std::string> rows(argv + 1, argv + argc);
    if (const auto at = std::find(rows.begin(), rows.end(), "--nowrap"); at != rows.end()) {
        gWrap = false;
        rows.erase(at);
        --argc;
    }
    if (argc == 3 && std::strcmp(argv[1], "--child-lines") == 0)
        return ChildLines(std::strcmp(argv[2], "plain") == 0 ? TKind::Plain : TKind::Scintilla);
    if (argc == 3 && std::strcmp(argv[1], "--child-startup") == 0)
        return ChildStartup(std::strcmp(argv[2], "plain") == 0 ? TKind::Plain : TKind::Scintilla);
    if (argc == 3 && std::strcmp(argv[1], "--shots") == 0)
        return Shots(argv[2]);
    std::printf("lines %s\n", gWrap ? "wrapped at the view's width" : "not wrapped");
    const auto wanted = [&rows](const char *row) {
        return rows.empty() || std::find(rows.begin(), rows.end(), row) != rows.end();
    };
    if (wanted("append"))
        RowAppend();
    std::fflush(stdout);
    if (wanted("lines"))
        RowLines(argv[0]);
    std::fflush(stdout);
    if (wanted("startup"))
        RowStartup(argv[0]);
    return 0;
}
