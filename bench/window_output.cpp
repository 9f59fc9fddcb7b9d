// How long a command with a large output takes from Enter to the prompt in the real window
// (Qt offscreen): the run through the runner alone, and the whole Run with the view receiving
// the blocks, and the longest time the window went without handling its events (repaints,
// the window system's questions) during that Run. Then the start of a window whose saved
// history holds many commands. Prints the figures.
#include "app/uMain.h"
#include "console/ConsoleReDirect.h"
#include "rtl/FileStreams.h"
#include "rtl/SysUtils.h"

#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double Seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

template <class F> double Time(F &&f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return Seconds(std::chrono::steady_clock::now() - start);
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    const long lines = argc > 1 ? std::atol(argv[1]) : 500000;
    const int rounds = 3;
    InitializeProgram(argc, argv);
    Application->CreateForm(frmMain);
    frmMain->Show();
    Application->ProcessMessages();

    const std::string command = "seq 1 " + std::to_string(lines);
    std::vector<double> runner, window, pauses;
    std::size_t bytes = 0;
    for (int i = 0; i < rounds; ++i) {
        AnsiString out, err;
        runner.push_back(Time([&] { RunRedirected(command, out, err); }));
        bytes = out.size();
        frmMain->mnuMemoClearClick(nullptr);
        frmMain->cmbCmd->SetText(command);
        // A 10 ms timer stands for the window's events: the longest gap between its ticks is
        // the longest time the window could not repaint or answer.
        QTimer tick;
        auto last = std::chrono::steady_clock::now();
        double longest = 0;
        QObject::connect(&tick, &QTimer::timeout, [&] {
            const auto now = std::chrono::steady_clock::now();
            longest = std::max(longest, Seconds(now - last));
            last = now;
        });
        tick.start(10);
        window.push_back(Time([&] {
            last = std::chrono::steady_clock::now();
            frmMain->btnRunClick(nullptr);
            Application->ProcessMessages();
        }));
        longest = std::max(longest, Seconds(std::chrono::steady_clock::now() - last));
        pauses.push_back(longest);
    }
    const double r = Median(runner), w = Median(window);
    std::printf("output: %ld lines, %.1f MB\n", lines, bytes / 1e6);
    std::printf("runner alone: %.3f s (median of %d)\n", r, rounds);
    std::printf("whole Run into the view: %.3f s (median of %d)\n", w, rounds);
    std::printf("view share=%.2f\n", w > 0 ? (w - r) / w : 0.0);
    std::printf("longest pause of the window's events: %.3f s (median of %d)\n", Median(pauses),
                rounds);
    delete frmMain;
    frmMain = nullptr;

    // Start-up with a long saved history merged into the basic commands. The files lie beside
    // this program, where the window looks for them, and are removed afterwards.
    const long entries = argc > 2 ? std::atol(argv[2]) : 5000;
    TStringList saved, basic;
    for (long i = 0; i < entries; ++i)
        saved.Add("command number " + std::to_string(i));
    for (long i = 0; i < entries; i += 10)
        basic.Add("COMMAND NUMBER " + std::to_string(i));
    const AnsiString folder = ExeFolder();
    saved.SaveToFile(folder + "cmdList.ini");
    basic.SaveToFile(folder + "default.ini");
    WriteFileBytes(SettingsFileName(), "[menu]\nAddLoad=1\nCmdSave=0\n");
    const double start = Time([&] { Application->CreateForm(frmMain); });
    std::printf("start with %ld saved commands (%d in the history): %.3f s\n", entries,
                frmMain->cmbCmd->Items().Count(), start);
    delete frmMain;
    std::remove((folder + "cmdList.ini").c_str());
    std::remove((folder + "default.ini").c_str());
    std::remove(SettingsFileName().c_str());
    return 0;
}
