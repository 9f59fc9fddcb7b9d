// The window's figures, each beside a bare baseline measured in the same run (Qt offscreen):
// the longest time the window's events wait while a silent child runs and while a large output
// comes in, how soon the prompt is painted after the child's end, the output view against a bare
// QPlainTextEdit (the Linux view's engine before Scintilla), unwrapped and wrapped, its memory per
// short line, the peak memory of a run of 1 GB, the history's merge against a plain load, the
// drop-down's first opening, a keystroke with autocomplete, the start against a bare Qt window,
// and the terminal text filter against its absence ([option] Escapes=raw).
// Usage: bench_window [ROW...] with ROW among gap, prompt, view, clear, gigabyte, lines, wrapped,
// history, dropdown, keystroke, startup, terminal (default: all). Each row prints its figures and
// one `NAME ratio=R` or `NAME ms=X` line. Times are medians of alternating rounds; "cpu" is this
// thread's processor time, which other programs on a busy machine do not inflate.
#include "GapWatch.h"
#include "app/TerminalText.h"
#include "app/uMain.h"
#include "console/ConsoleReDirect.h"
#include "forms/AutoComplete.h"
#include "rtl/FileStreams.h"
#include "rtl/SysUtils.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLibraryInfo>
#include <QLineEdit>
#include <QLocale>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTextCursor>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

extern char **environ;

namespace {

using bench::Clock;
using bench::Median;
using bench::Ms;
using bench::TGapWatch;

double RealtimeSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// The form of the program, made as main makes it, with the settings and lists beside this
// program removed first (so that a developer's own files do not change the figures).
void RemoveFilesBesideExe() {
    for (const char *name : {"cmdList.ini", "default.ini"})
        std::remove((ExeFolder() + name).c_str());
    std::remove(SettingsFileName().c_str());
}

void MakeForm() {
    Application->CreateForm(frmMain);
    frmMain->Show();
    Application->ProcessMessages();
}

void DropForm() {
    delete frmMain;
    frmMain = nullptr;
}

void RunInWindow(const AnsiString &command) {
    frmMain->cmbCmd->SetText(command);
    frmMain->btnRunClick(nullptr);
}

// The process's peak resident memory so far, MiB: VmHWM, the peak of this program's own memory
// (getrusage's figure would include the memory of the process that started it, which a
// posix_spawn child shares until its exec).
double PeakRssMiB() {
    const AnsiString status = ReadFileBytes("/proc/self/status");
    const std::size_t at = status.find("VmHWM:");
    return at == AnsiString::npos ? 0 : std::atof(status.c_str() + at + 6) / 1024.0;
}

// ---- rows ----

void RowGap() {
    // A silent child against a bare event loop turning for as long.
    std::vector<double> run, bare;
    MakeForm();
    for (int round = 0; round < 3; ++round) {
        TGapWatch watch;
        watch.Start();
        RunInWindow("sleep 2");
        run.push_back(watch.StopMs());
        watch.Start();
        const auto end = Clock::now() + std::chrono::seconds(2);
        while (Clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        bare.push_back(watch.StopMs());
    }
    std::printf("silent child (sleep 2): longest gap %.1f ms, bare event loop %.1f ms\n",
                Median(run), Median(bare));
    std::printf("gap_silent ms=%.1f\n", Median(run));
    // Large outputs through the whole Run, the view receiving them.
    for (const long mb : {10L, 50L}) {
        std::vector<double> gaps, took;
        for (int round = 0; round < 3; ++round) {
            frmMain->mnuMemoClearClick(nullptr);
            TGapWatch watch;
            watch.Start();
            const auto start = Clock::now();
            RunInWindow("yes 0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcde | "
                        "head -c " +
                        std::to_string(mb * 1000000));
            took.push_back(Ms(Clock::now() - start));
            gaps.push_back(watch.StopMs());
        }
        std::printf("%ld MB of output: Run %.0f ms, longest gap %.1f ms\n", mb, Median(took),
                    Median(gaps));
        std::printf("gap_%ldmb ms=%.1f\n", mb, Median(gaps));
    }
    DropForm();
}

void RowPrompt() {
    // The child writes the wall clock at its start and just before its end; the view's paints
    // are stamped with the same clock. The bare baseline is a plain spawn and waitpid of the
    // same line: its end is noticed this much after the child's last stamp anyway.
    MakeForm();
    QWidget *viewport =
        static_cast<QAbstractScrollArea *>(frmMain->MemoConsole->Handle())->viewport();
    std::vector<double> paints;
    struct TPaintStamps : QObject {
        std::vector<double> *Stamps;
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::Paint)
                Stamps->push_back(RealtimeSeconds());
            return false;
        }
    } filter;
    filter.Stamps = &paints;
    viewport->installEventFilter(&filter);
    const std::string line = "date +%s.%N; sleep 0.2; date +%s.%N";
    std::vector<double> beyond, bare, before;
    for (int round = 0; round < 7; ++round) {
        frmMain->mnuMemoClearClick(nullptr);
        Application->ProcessMessages();
        paints.clear();
        RunInWindow(line);
        // The prompt is painted at the next turn of the event loop at the latest.
        QCoreApplication::processEvents();
        const AnsiString text = frmMain->MemoConsole->Text();
        double childStart = 0, childEnd = 0;
        std::sscanf(text.c_str() + text.find('\n') + 1, "%lf\n%lf", &childStart, &childEnd);
        if (paints.empty() || childEnd == 0) {
            std::printf("prompt: no paint seen\n");
            return;
        }
        beyond.push_back((paints.back() - childEnd) * 1000);
        before.push_back((childStart - paints.front()) * 1000);

        // The bare baseline.
        std::string program = "/bin/sh", option = "-c", copy = line;
        char *argv[] = {program.data(), option.data(), copy.data(), nullptr};
        int fds[2];
        if (::pipe(fds) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        pid_t pid = -1;
        ::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        std::string out;
        char buffer[256];
        for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
            out.append(buffer, static_cast<std::size_t>(n));
        ::close(fds[0]);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const double reaped = RealtimeSeconds();
        double s = 0, e = 0;
        std::sscanf(out.c_str(), "%lf\n%lf", &s, &e);
        bare.push_back((reaped - e) * 1000);
    }
    viewport->removeEventFilter(&filter);
    std::printf("child end -> prompt painted: %.2f ms (bare spawn and waitpid: %.2f ms after the "
                "same stamp)\n",
                Median(beyond), Median(bare));
    std::printf("typed line painted %.2f ms before the child started\n", Median(before));
    std::printf("prompt ms=%.2f\n", Median(beyond) - Median(bare));
    DropForm();
}

// Output of `megabytes` as the child gives it: lines of 66 bytes.
std::string Output(long megabytes) {
    std::string text;
    const std::string line = "y 0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcd\n";
    text.reserve(static_cast<std::size_t>(megabytes) * 1000000 + line.size());
    while (text.size() < static_cast<std::size_t>(megabytes) * 1000000)
        text += line;
    return text;
}

// The bare view's way of taking an output: the text and a line break at the end in one
// insertion, the caret after them and scrolled into view.
void AppendToBareView(QPlainTextEdit &bare, const std::string &text) {
    QTextCursor c(bare.document());
    c.movePosition(QTextCursor::End);
    c.insertText(QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())) +
                 QLatin1Char('\n'));
    bare.setTextCursor(c);
    bare.ensureCursorVisible();
}

// A bare QPlainTextEdit beside the program's view: the same font and size, shown.
void ShowBareView(QPlainTextEdit &bare) {
    bare.setFont(static_cast<QWidget *>(frmMain->MemoConsole->Handle())->font());
    bare.setLineWrapMode(QPlainTextEdit::NoWrap);
    bare.resize(658, 446);
    bare.show();
}

void RowView() {
    // The view's appending (slices, the window served between them) against a bare
    // QPlainTextEdit taking the same bytes in one insertion; both start empty and get the same
    // font. Processor time of this thread, and the clock.
    MakeForm();
    QPlainTextEdit bare;
    ShowBareView(bare);
    for (const long mb : {10L, 50L}) {
        const std::string text = Output(mb);
        std::vector<double> oursCpu, bareCpu, oursWall, bareWall, gaps;
        for (int round = 0; round < 3; ++round) {
            frmMain->mnuMemoClearClick(nullptr);
            bare.clear();
            Application->ProcessMessages();
            TGapWatch watch;
            watch.Start();
            double cpu = ThreadCpuSeconds();
            auto start = Clock::now();
            frmMain->MemoConsole->AppendText(text, "\n");
            Application->ProcessMessages();
            oursWall.push_back(Ms(Clock::now() - start));
            oursCpu.push_back((ThreadCpuSeconds() - cpu) * 1000);
            gaps.push_back(watch.StopMs());

            cpu = ThreadCpuSeconds();
            start = Clock::now();
            AppendToBareView(bare, text);
            QCoreApplication::processEvents();
            bareWall.push_back(Ms(Clock::now() - start));
            bareCpu.push_back((ThreadCpuSeconds() - cpu) * 1000);
        }
        std::printf("%ld MB into the view: %.0f ms cpu (%.0f ms clock), bare QPlainTextEdit %.0f "
                    "ms cpu (%.0f ms clock), longest gap %.1f ms (bare: one freeze of its whole "
                    "time)\n",
                    mb, Median(oursCpu), Median(oursWall), Median(bareCpu), Median(bareWall),
                    Median(gaps));
        std::printf("view_%ldmb ratio=%.2f\n", mb, Median(oursCpu) / Median(bareCpu));
    }
    DropForm();
}

void RowClear() {
    // "結果をクリア" on a view holding 50 MB, to the window painted, against a bare QPlainTextEdit
    // holding the same text cleared with clear(); the longest gap of the window's events meanwhile.
    MakeForm();
    QPlainTextEdit bare;
    ShowBareView(bare);
    const std::string text = Output(50);
    const QString qtext = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    std::vector<double> ours, oursGap, bareMs;
    for (int round = 0; round < 3; ++round) {
        frmMain->MemoConsole->AppendText(text, "\n");
        Application->ProcessMessages();
        TGapWatch watch;
        watch.Start();
        auto start = Clock::now();
        frmMain->mnuMemoClearClick(nullptr);
        frmMain->MemoConsole->Repaint();
        ours.push_back(Ms(Clock::now() - start));
        Application->ProcessMessages();
        oursGap.push_back(watch.StopMs());

        bare.setPlainText(qtext);
        QCoreApplication::processEvents();
        start = Clock::now();
        bare.clear();
        bare.repaint();
        bareMs.push_back(Ms(Clock::now() - start));
        QCoreApplication::processEvents();
    }
    std::printf("clearing 50 MB in the view: %.1f ms to the view painted, longest gap %.1f ms; "
                "bare QPlainTextEdit clear(): %.1f ms\n",
                Median(ours), Median(oursGap), Median(bareMs));
    std::printf("clear ms=%.1f\n", Median(oursGap));
    DropForm();
}

// Run in a process of its own, so that its peak is its own: 1 GB through the window, the window
// watched all along, then a command to show it still works. `raw`: with [option] Escapes=raw,
// the output's bytes as they came (no terminal text filter).
int GigabyteChild(bool raw = false) {
    if (raw)
        WriteFileBytes(SettingsFileName(), "[option]\nEscapes=raw\n");
    MakeForm();
    TGapWatch watch;
    watch.Start();
    const auto start = Clock::now();
    RunInWindow("yes | head -c 1000000000");
    const double took = Ms(Clock::now() - start);
    const double gap = watch.StopMs();
    frmMain->mnuMemoClearClick(nullptr);
    RunInWindow("echo still-usable");
    const bool usable = frmMain->MemoConsole->Text().find("\nstill-usable\n") != AnsiString::npos;
    std::printf("%.0f %.1f %.1f %d\n", took, gap, PeakRssMiB(), usable ? 1 : 0);
    DropForm();
    return 0;
}

int BareWindowChild() {
    QMainWindow window;
    auto *edit = new QPlainTextEdit;
    window.setCentralWidget(edit);
    window.resize(666, 533);
    window.show();
    QCoreApplication::processEvents();
    std::printf("0 0 %.1f 1\n", PeakRssMiB());
    return 0;
}

// A window of plain Qt with what the program's window has: its menus with their entries and keys,
// the command box and the run button over the view, the hidden find bar, the same fonts and texts,
// and Qt's Japanese translation (the program loads it for Qt's own dialogs).
int SameWidgetsWindowChild() {
    auto *translator = new QTranslator(qApp);
    if (translator->load(QLocale(QLocale::Japanese), QStringLiteral("qtbase"), QStringLiteral("_"),
                         QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    QMainWindow window;
    QFont windowFont(window.font());
    windowFont.setFamilies({QStringLiteral("IPAPGothic")});
    windowFont.setPixelSize(12);
    window.setFont(windowFont);
    window.setWindowTitle(QStringLiteral("Quellun"));
    const auto menu = [&](const char *title,
                          std::initializer_list<std::pair<const char *, QKeySequence>> entries) {
        QMenu *m = window.menuBar()->addMenu(QString::fromUtf8(title));
        for (const auto &[text, key] : entries) {
            if (std::string_view(text) == "-") {
                m->addSeparator();
                continue;
            }
            QAction *a = m->addAction(QString::fromUtf8(text));
            a->setShortcut(key);
        }
    };
    menu("ﾌｧｲﾙ(&F)", {{"名前を付けて保存(&S)", QKeySequence(Qt::CTRL | Qt::Key_S)},
                      {"-", {}},
                      {"終了(&Q)", {}}});
    menu("編集(&E)", {{"入力したコマンドをクリア(&C)", {}},
                      {"結果をクリア(&M)", QKeySequence(Qt::CTRL | Qt::Key_R)},
                      {"-", {}},
                      {"すべてを選択(&A)", QKeySequence(Qt::CTRL | Qt::Key_A)},
                      {"-", {}},
                      {"検索(&F)...", QKeySequence(Qt::CTRL | Qt::Key_F)},
                      {"次を検索(&N)", QKeySequence(Qt::Key_F3)},
                      {"前を検索(&P)", QKeySequence(Qt::SHIFT | Qt::Key_F3)},
                      {"-", {}},
                      {"実行中のコマンドを中止(&T)", QKeySequence(Qt::CTRL | Qt::Key_Cancel)}});
    menu("設定(&S)", {{"入力したコマンドを終了時に保存(&S)", {}},
                      {"基本コマンドを起動時に読み込む(&L)", {}},
                      {"入力したコマンドを起動時に読み込む(&R)", {}},
                      {"表示を右端で折り返す(&W)", {}},
                      {"オートコンプリートを使用する(&A)", {}},
                      {"実行中に出力を表示する(&O)", {}}});
    auto *central = new QWidget;
    auto *column = new QVBoxLayout(central);
    auto *top = new QHBoxLayout;
    auto *box = new QComboBox;
    box->setEditable(true);
    box->setMaxVisibleItems(8);
    top->addWidget(box, 1);
    top->addWidget(new QPushButton(QString::fromUtf8("実行")));
    column->addLayout(top);
    auto *view = new QPlainTextEdit;
    QFont viewFont(view->font());
    viewFont.setFamilies({QStringLiteral("IPAGothic")});
    viewFont.setPixelSize(13);
    view->setFont(viewFont);
    view->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    view->setPlainText(QStringLiteral("\n"));
    column->addWidget(view, 1);
    auto *find = new QWidget;
    auto *findRow = new QHBoxLayout(find);
    findRow->addWidget(new QLabel(QString::fromUtf8("検索")));
    findRow->addWidget(new QLineEdit);
    findRow->addWidget(new QPushButton(QString::fromUtf8("次を検索")));
    findRow->addWidget(new QPushButton(QString::fromUtf8("前を検索")));
    findRow->addWidget(new QCheckBox(QString::fromUtf8("大文字と小文字を区別(&C)")));
    findRow->addWidget(new QLabel);
    findRow->addWidget(new QPushButton(QString::fromUtf8("×")));
    find->hide();
    column->addWidget(find);
    window.setCentralWidget(central);
    window.resize(666, 533);
    window.show();
    QCoreApplication::processEvents();
    std::printf("0 0 %.1f 1\n", PeakRssMiB());
    return 0;
}

// Runs this program with `arg` and reads its one line of figures; the child's processor time
// (user and system) in `cpuMs`.
std::string RunSelf(const char *self, const char *arg, double &cpuMs, double &wallMs) {
    int fds[2];
    if (::pipe(fds) != 0)
        return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    std::string program = self, option = arg;
    char *argv[] = {program.data(), option.data(), nullptr};
    rusage before{};
    ::getrusage(RUSAGE_CHILDREN, &before);
    const auto start = Clock::now();
    pid_t pid = -1;
    ::posix_spawn(&pid, self, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    wallMs = Ms(Clock::now() - start);
    rusage after{};
    ::getrusage(RUSAGE_CHILDREN, &after);
    auto ms = [](const timeval &t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    cpuMs = ms(after.ru_utime) - ms(before.ru_utime) + ms(after.ru_stime) - ms(before.ru_stime);
    return out;
}

void RowGigabyte(const char *self) {
    double cpu = 0, wall = 0;
    double took = 0, gap = 0, peak = 0, barePeak = 0;
    int usable = 0;
    std::sscanf(RunSelf(self, "--gigabyte-child", cpu, wall).c_str(), "%lf %lf %lf %d", &took, &gap,
                &peak, &usable);
    std::sscanf(RunSelf(self, "--bare-window-child", cpu, wall).c_str(), "%*f %*f %lf", &barePeak);
    std::printf("1 GB (yes | head -c 1000000000): Run %.0f ms, longest gap %.1f ms, peak %.0f MiB "
                "for the whole program (a bare Qt window: %.0f MiB), usable afterwards: %s\n",
                took, gap, peak, barePeak, usable ? "yes" : "NO");
    std::printf("gigabyte peak_mib=%.0f gap_ms=%.1f\n", peak, gap);
}

// The process's processor time (every thread: the view may lay out on threads of its own), ms.
double ProcessCpuMs() {
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1000 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Serves the window's events until a tenth of a second passes in which the process spends less
// than 5 ms of processor time (what the view still did after the text came in: wrapping the
// lines not shown, when idle), or 60 s at most; false when it was still busy then.
bool ServeUntilIdle() {
    const auto deadline = Clock::now() + std::chrono::seconds(60);
    while (Clock::now() < deadline) {
        const double cpu = ProcessCpuMs();
        QTimer wake;
        wake.start(10);
        const auto end = Clock::now() + std::chrono::milliseconds(100);
        while (Clock::now() < end)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        if (ProcessCpuMs() - cpu < 5)
            return true;
    }
    return false;
}

void RowWrapped() {
    // Wrapping on: 50 MB into the view, then served until the view is idle (it wraps the lines
    // not shown in the background): the processor time of the whole, and the longest gap of the
    // window's events meanwhile; beside a bare QPlainTextEdit wrapping at its width, given the
    // same bytes in one insertion and served until idle the same way.
    MakeForm();
    frmMain->MemoConsole->SetWordWrap(true);
    QPlainTextEdit bare;
    ShowBareView(bare);
    bare.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    const std::string text = Output(50);
    frmMain->mnuMemoClearClick(nullptr);
    Application->ProcessMessages();
    TGapWatch watch;
    watch.Start();
    double cpu = ProcessCpuMs();
    auto start = Clock::now();
    frmMain->MemoConsole->AppendText(text, "\n");
    const double inCpu = ProcessCpuMs() - cpu;
    const bool idle = ServeUntilIdle();
    const double oursCpu = ProcessCpuMs() - cpu, oursWall = Ms(Clock::now() - start);
    const double gap = watch.StopMs();
    frmMain->mnuMemoClearClick(nullptr);
    Application->ProcessMessages();

    cpu = ProcessCpuMs();
    start = Clock::now();
    AppendToBareView(bare, text);
    const bool bareIdle = ServeUntilIdle();
    const double bareCpu = ProcessCpuMs() - cpu, bareWall = Ms(Clock::now() - start);
    std::printf(
        "50 MB into the wrapping view: %.0f ms cpu in, %.0f ms cpu (%.0f ms clock) to idle%s, "
        "longest gap %.1f ms; bare QPlainTextEdit wrapping %.0f ms cpu (%.0f ms clock)%s "
        "(one freeze)\n",
        inCpu, oursCpu, oursWall, idle ? "" : " (still busy)", gap, bareCpu, bareWall,
        bareIdle ? "" : " (still busy)");
    std::printf("wrapped_50mb ratio=%.2f gap_ms=%.1f\n", oursCpu / bareCpu, gap);
    DropForm();
}

// The process's resident memory now, bytes.
double RssBytes() {
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

constexpr long kShortLines = 1048576;

// 1,048,576 lines of "y" into the view (or a bare QPlainTextEdit): the resident memory they
// added per line, and the peak. Each in a process of its own.
int LinesChild(bool bare) {
    std::string text;
    text.reserve(2 * kShortLines);
    for (long i = 0; i < kShortLines; ++i)
        text += "y\n";
    if (bare) {
        QPlainTextEdit view;
        view.setLineWrapMode(QPlainTextEdit::NoWrap);
        view.resize(658, 446);
        view.show();
        QCoreApplication::processEvents();
        const double before = RssBytes();
        QTextCursor c(view.document());
        c.insertText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
        QCoreApplication::processEvents();
        std::printf("%.1f %.1f\n", (RssBytes() - before) / kShortLines, PeakRssMiB());
        return 0;
    }
    MakeForm();
    frmMain->MemoConsole->SetText("");
    Application->ProcessMessages();
    const double before = RssBytes();
    frmMain->MemoConsole->AppendText(text);
    Application->ProcessMessages();
    std::printf("%.1f %.1f\n", (RssBytes() - before) / kShortLines, PeakRssMiB());
    return 0;
}

void RowLines(const char *self) {
    double cpu = 0, wall = 0, ours = 0, oursPeak = 0, bare = 0, barePeak = 0;
    std::sscanf(RunSelf(self, "--lines-child", cpu, wall).c_str(), "%lf %lf", &ours, &oursPeak);
    std::sscanf(RunSelf(self, "--lines-bare-child", cpu, wall).c_str(), "%lf %lf", &bare,
                &barePeak);
    std::printf("1,048,576 lines of \"y\": %.1f bytes a line (peak %.0f MiB), bare QPlainTextEdit "
                "%.1f bytes a line (peak %.0f MiB)\n",
                ours, oursPeak, bare, barePeak);
    std::printf("lines bytes_per_line=%.1f ratio=%.2f\n", ours, ours / bare);
}

// The terminal text filter alone, fed 64 KB pieces as a run's reads come: plain text beside a
// scan of the same text for line breaks (what any look at the text costs), and coloured text
// (`ls --color=always -R /usr`, captured once); then 1 GB of `yes` through the window with the
// filter and without it ([option] Escapes=raw), each in a process of its own.
void RowTerminal(const char *self) {
    constexpr std::size_t kPiece = 64 * 1024;
    const auto feed = [](const std::string &text, int rounds) {
        TTerminalStyles styles;
        TTerminalText filter(styles, "\n");
        std::size_t shown = 0;
        const auto start = Clock::now();
        for (int round = 0; round < rounds; ++round)
            for (std::size_t at = 0; at < text.size(); at += kPiece)
                shown += filter.Feed(std::string_view(text).substr(at, kPiece)).Text.size();
        shown += filter.Finish().Text.size();
        const double seconds = Ms(Clock::now() - start) / 1000;
        if (shown == 0)
            std::printf("(nothing shown)\n");
        return static_cast<double>(text.size()) * rounds / 1e6 / seconds;
    };
    const auto scan = [](const std::string &text, int rounds) {
        std::size_t lines = 0;
        const auto start = Clock::now();
        for (int round = 0; round < rounds; ++round)
            for (std::size_t at = 0; at < text.size(); at += kPiece) {
                const std::string_view piece = std::string_view(text).substr(at, kPiece);
                lines += static_cast<std::size_t>(std::count(piece.begin(), piece.end(), '\n'));
            }
        const double seconds = Ms(Clock::now() - start) / 1000;
        if (lines == 0)
            std::printf("(no lines)\n");
        return static_cast<double>(text.size()) * rounds / 1e6 / seconds;
    };
    std::string plain;
    while (plain.size() < 256 * 1024 * 1024)
        plain += "the quick brown fox jumps over the lazy dog, 0123456789 ABCDEF\tend\n";
    std::vector<double> filtered, scanned;
    for (int round = 0; round < 3; ++round) {
        filtered.push_back(feed(plain, 1));
        scanned.push_back(scan(plain, 1));
    }
    std::printf("plain text through the filter: %.0f MB/s (counting its line breaks: %.0f MB/s)\n",
                Median(filtered), Median(scanned));
    std::printf("terminal_plain mb_s=%.0f\n", Median(filtered));

    const std::string captured =
        (std::getenv("TMPDIR") ? std::string(std::getenv("TMPDIR")) : std::string("/tmp")) +
        "/quellun-bench-ls-colour.txt";
    if (::access(captured.c_str(), R_OK) != 0 &&
        std::system(("ls --color=always -R /usr > '" + captured + ".part' 2>/dev/null; mv '" +
                     captured + ".part' '" + captured + "'")
                        .c_str()) != 0)
        std::printf("the capture of ls --color=always -R /usr failed\n");
    std::string coloured;
    if (FILE *f = std::fopen(captured.c_str(), "rb")) {
        char buffer[65536];
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
            coloured.append(buffer, n);
        std::fclose(f);
    }
    if (coloured.empty()) {
        std::printf("coloured text: no capture of ls --color=always -R /usr\n");
    } else {
        const int rounds =
            static_cast<int>(std::max<std::size_t>(1, 100'000'000 / coloured.size()));
        std::vector<double> colouredRates, colouredScans;
        for (int round = 0; round < 3; ++round) {
            colouredRates.push_back(feed(coloured, rounds));
            colouredScans.push_back(scan(coloured, rounds));
        }
        std::printf("coloured text (ls --color=always -R /usr, %.1f MB) through the filter: %.0f "
                    "MB/s (counting its line breaks: %.0f MB/s)\n",
                    static_cast<double>(coloured.size()) / 1e6, Median(colouredRates),
                    Median(colouredScans));
        std::printf("terminal_coloured mb_s=%.0f\n", Median(colouredRates));
    }

    std::vector<double> shownMs, rawMs, shownPeak, rawPeak;
    for (int round = 0; round < 2; ++round)
        for (const bool raw : {true, false}) {
            double cpu = 0, wall = 0, took = 0, gap = 0, peak = 0;
            int usable = 0;
            std::sscanf(
                RunSelf(self, raw ? "--gigabyte-raw-child" : "--gigabyte-child", cpu, wall).c_str(),
                "%lf %lf %lf %d", &took, &gap, &peak, &usable);
            (raw ? rawMs : shownMs).push_back(took);
            (raw ? rawPeak : shownPeak).push_back(peak);
        }
    std::printf("1 GB of yes through the window: %.0f ms, peak %.0f MiB as a terminal shows it; "
                "%.0f ms, peak %.0f MiB with Escapes=raw\n",
                Median(shownMs), Median(shownPeak), Median(rawMs), Median(rawPeak));
    std::printf("terminal_gigabyte time_ratio=%.3f peak_ratio=%.3f\n",
                Median(shownMs) / Median(rawMs), Median(shownPeak) / Median(rawPeak));
}

void RowHistory() {
    // The start's loading of 100,000 entered commands merged into the history (AddLoad on), against
    // the same 100,000 lines loaded plainly as the basic commands (AddLoad off), each through the
    // window's own start into its box; and, for a floor, the same file into a bare combo box
    // with one addItems call.
    constexpr long kEntries = 100000;
    TStringList list;
    for (long i = 0; i < kEntries; ++i)
        list.Add("command number " + std::to_string(i));
    const AnsiString merged = ExeFolder() + "cmdList.ini", plainFile = ExeFolder() + "default.ini";
    MakeForm();
    QComboBox bareBox;
    std::vector<double> merge, plain, bare;
    // One start into the window's box, the settings file saying whether the list is merged.
    const auto start = [&](bool merging) {
        WriteFileBytes(SettingsFileName(), merging ? "[menu]\nAddLoad=1\nCmdSave=0\n"
                                                   : "[menu]\nAddLoad=0\nCmdSave=0\n");
        // No basic commands beside a merge: it merges the whole list into an empty box.
        if (merging)
            std::remove(plainFile.c_str());
        list.SaveToFile(merging ? merged : plainFile);
        // Every box starts empty, as at start.
        frmMain->cmbCmd->Items().Clear();
        const double cpu = ThreadCpuSeconds();
        frmMain->FormCreate(nullptr);
        (merging ? merge : plain).push_back((ThreadCpuSeconds() - cpu) * 1000);
    };
    for (int round = 0; round < 8; ++round) {
        // The two take turns at going first: the one that follows the bare box's work would
        // otherwise pay alone for the allocator's tidying of what that left.
        start(round % 2 == 0);
        start(round % 2 != 0);

        list.SaveToFile(plainFile);
        bareBox.clear();
        const double cpu = ThreadCpuSeconds();
        QStringList texts;
        for (const AnsiString &e : TStrings::ParseText(ReadFileBytes(plainFile)))
            texts.append(QString::fromUtf8(e.data(), static_cast<qsizetype>(e.size())));
        bareBox.addItems(texts);
        bare.push_back((ThreadCpuSeconds() - cpu) * 1000);
    }
    std::printf("start with %ld entered commands: merge %.1f ms cpu, plain load as basic commands "
                "%.1f ms cpu, the file into a bare QComboBox %.1f ms cpu (%d entries)\n",
                kEntries, Median(merge), Median(plain), Median(bare),
                frmMain->cmbCmd->Items().Count());
    std::printf("history ratio=%.2f\n", Median(merge) / Median(plain));
    DropForm();
    RemoveFilesBesideExe();
}

std::vector<AnsiString> ManyItems(long count) {
    std::vector<AnsiString> items;
    for (long i = 0; i < count; ++i)
        items.push_back("git log --oneline -n " + std::to_string(i * 7919 % 100003));
    return items;
}

void RowDropDown() {
    constexpr long kItems = 80000;
    std::vector<double> ours, bare;
    for (int round = 0; round < 3; ++round) {
        MakeForm();
        frmMain->cmbCmd->Items().AddStrings(ManyItems(kItems));
        Application->ProcessMessages();
        auto start = Clock::now();
        frmMain->cmbCmd->SetDroppedDown(true);
        Application->ProcessMessages();
        ours.push_back(Ms(Clock::now() - start));
        frmMain->cmbCmd->SetDroppedDown(false);
        DropForm();

        QComboBox box;
        box.setEditable(true);
        QStringList list;
        for (const AnsiString &e : ManyItems(kItems))
            list.append(QString::fromStdString(e));
        box.addItems(list);
        box.show();
        QCoreApplication::processEvents();
        start = Clock::now();
        box.showPopup();
        QCoreApplication::processEvents();
        bare.push_back(Ms(Clock::now() - start));
        box.hidePopup();
    }
    std::printf("first opening of the drop-down, %ld entries: %.1f ms (a default QComboBox: %.1f "
                "ms)\n",
                kItems, Median(ours), Median(bare));
    std::printf("dropdown ms=%.1f\n", Median(ours));
}

void RowKeystroke() {
    // A letter that no entry's beginning takes, typed with autocomplete on: the box's own
    // character path (the look-up of the index) against the plain scan of every entry.
    constexpr long kItems = 80000;
    MakeForm();
    frmMain->cmbCmd->SetAutoComplete(true);
    frmMain->cmbCmd->Items().AddStrings(ManyItems(kItems));
    frmMain->cmbCmd->SetText("git log --oneline -n 4");
    frmMain->cmbCmd->SetSelStart(22);
    // The first keystroke after the list changed builds the index.
    auto start = Clock::now();
    frmMain->cmbCmd->DoKeyPress("q");
    const double first = Ms(Clock::now() - start);
    constexpr int kKeys = 200;
    std::vector<double> ours, scan;
    for (int i = 0; i < kKeys; ++i) {
        start = Clock::now();
        const bool consumed = frmMain->cmbCmd->DoKeyPress("q");
        ours.push_back(Ms(Clock::now() - start));
        if (consumed)
            std::printf("keystroke: the letter was completed, not the case measured\n");
        start = Clock::now();
        const TCompletion c =
            AutoCompleteChar(frmMain->cmbCmd->Items(), "git log --oneline -n 4", 22, 0, "q");
        scan.push_back(Ms(Clock::now() - start));
        if (c.Consumed)
            std::printf("keystroke: the scan completed the letter\n");
    }
    std::printf("keystroke with no match among %ld entries: %.4f ms (first after a change of the "
                "list: %.1f ms), a scan of every entry %.3f ms\n",
                kItems, Median(ours), first, Median(scan));
    std::printf("keystroke ms=%.4f\n", Median(ours));
    DropForm();
}

int StartupChild() {
    MakeForm();
    QCoreApplication::processEvents();
    std::printf("0 0 %.1f 1\n", PeakRssMiB());
    DropForm();
    return 0;
}

void RowStartup(const char *self) {
    // Whole processes, from exec to the shown window's first turn of the event loop and the end,
    // alternating; processor time of the child (user and system). Beside the program: a window of
    // plain Qt with the same widgets, fonts and texts, and a bare one with a text view only.
    std::vector<double> ours, same, bare, oursWall, sameWall, bareWall;
    for (int round = 0; round < 7; ++round) {
        double cpu = 0, wall = 0;
        RunSelf(self, "--startup-child", cpu, wall);
        ours.push_back(cpu);
        oursWall.push_back(wall);
        RunSelf(self, "--same-widgets-child", cpu, wall);
        same.push_back(cpu);
        sameWall.push_back(wall);
        RunSelf(self, "--bare-window-child", cpu, wall);
        bare.push_back(cpu);
        bareWall.push_back(wall);
    }
    std::printf("start to a shown window and end: %.0f ms cpu (%.0f ms clock); a Qt window with "
                "the same widgets, fonts and texts %.0f ms cpu (%.0f ms clock); a bare Qt window "
                "%.0f ms cpu (%.0f ms clock)\n",
                Median(ours), Median(oursWall), Median(same), Median(sameWall), Median(bare),
                Median(bareWall));
    std::printf("startup ratio=%.2f (over the bare window: %.2f)\n", Median(ours) / Median(same),
                Median(ours) / Median(bare));
}

} // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "--bare-window-child") {
        QApplication app(argc, argv);
        return BareWindowChild();
    }
    if (mode == "--same-widgets-child") {
        QApplication app(argc, argv);
        return SameWidgetsWindowChild();
    }
    InitializeProgram(argc, argv);
    RemoveFilesBesideExe();
    if (mode == "--gigabyte-child")
        return GigabyteChild();
    if (mode == "--gigabyte-raw-child")
        return GigabyteChild(true);
    if (mode == "--startup-child")
        return StartupChild();
    if (mode == "--lines-child" || mode == "--lines-bare-child")
        return LinesChild(mode == "--lines-bare-child");

    std::set<std::string> rows(argv + 1, argv + argc);
    const auto wanted = [&](const char *row) { return rows.empty() || rows.count(row) > 0; };
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (wanted("gap"))
        RowGap();
    if (wanted("prompt"))
        RowPrompt();
    if (wanted("view"))
        RowView();
    if (wanted("clear"))
        RowClear();
    if (wanted("gigabyte"))
        RowGigabyte(argv[0]);
    if (wanted("lines"))
        RowLines(argv[0]);
    if (wanted("wrapped"))
        RowWrapped();
    if (wanted("history"))
        RowHistory();
    if (wanted("dropdown"))
        RowDropDown();
    if (wanted("keystroke"))
        RowKeystroke();
    if (wanted("startup"))
        RowStartup(argv[0]);
    if (wanted("terminal"))
        RowTerminal(argv[0]);
    return 0;
}
