// How the Windows window keeps up with a large output, under wine or on Windows. For each size
// (default 4, 16 and 64 MB) a file of 80-byte lines goes through `type FILE` run in the real
// window (the command typed into the command box and run, until the prompt is painted), beside a
// plain ReadFile loop on the same child (the interpreter with the same line); the window runs in
// a process of its own for each size, which reports:
//   - the time to the painted prompt, and `ratio=` that time over the loop's;
//   - the longest time the window left its messages waiting (a timer that should fire every
//     10 ms);
//   - the process's peak memory (working set and committed memory) beyond the idle window's, and
//     that per byte of output;
//   - after the output: Ctrl+End and Ctrl+Home in the view, Tab out of the view and the focus
//     back into it, each from the key to the window painted.
// Figures only: nothing is judged.
//   bench_view_win32.exe [MB...]
#include "PlainCaptureWin32.h"
#include "app/AppPlatform.h"
#include "app/uMain.h"
#include "rtl/SysUtils.h"

#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr double kMiB = 1024.0 * 1024.0;

double Now() {
    LARGE_INTEGER f, c;
    ::QueryPerformanceFrequency(&f);
    ::QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

double LastTick = 0, LongestGap = 0;

void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD) {
    const double now = Now();
    if (LastTick > 0)
        LongestGap = std::max(LongestGap, now - LastTick);
    LastTick = now;
}

PROCESS_MEMORY_COUNTERS Memory() {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters);
    return counters;
}

std::string TempFolder() {
    char folder[MAX_PATH];
    ::GetTempPathA(MAX_PATH, folder);
    return folder;
}

// N MB of lines of 78 characters and CR LF.
void WriteLines(const std::string &file, double mb) {
    const auto bytes = static_cast<std::size_t>(mb * kMiB);
    std::string text;
    text.reserve(bytes + 80);
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        std::string number = std::to_string(i);
        text += "line " + number + " " + std::string(72 - number.size(), 'x') + "\r\n";
    }
    text.resize(bytes - bytes % 80);
    std::ofstream(file, std::ios::binary).write(text.data(), static_cast<std::streamsize>(text.size()));
}

// Holds the modifier keys in the thread's keyboard state, as a user holding them down does.
class THeld {
public:
    explicit THeld(bool ctrl) {
        ::GetKeyboardState(FSaved);
        BYTE state[256];
        std::copy(std::begin(FSaved), std::end(FSaved), state);
        state[VK_CONTROL] = state[VK_LCONTROL] = ctrl ? 0x80 : 0;
        ::SetKeyboardState(state);
    }
    ~THeld() { ::SetKeyboardState(FSaved); }

private:
    BYTE FSaved[256];
};

// One key stroke posted to the focused window as the keyboard gives it, handled and the window
// painted; the time that took.
double TimedStroke(WORD key, bool ctrl) {
    const THeld held(ctrl);
    const HWND target = ::GetFocus();
    const UINT scan = ::MapVirtualKeyW(key, MAPVK_VK_TO_VSC);
    LPARAM lp = 1 | (static_cast<LPARAM>(scan) << 16);
    if (key == VK_END || key == VK_HOME)
        lp |= 1 << 24;
    const double start = Now();
    ::PostMessageW(target, WM_KEYDOWN, key, lp);
    ::PostMessageW(target, WM_KEYUP, key, lp | (static_cast<LPARAM>(3) << 30));
    Application->ProcessMessages();
    ::RedrawWindow(frmMain->Handle(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    return Now() - start;
}

// The window's side, in a process of its own: the run of `type FILE`, then the keys. The figures
// go into `resultFile` as name=value lines.
int WindowSide(int argc, char **argv) {
    const std::string file = argv[2], resultFile = argv[3];
    InitializeProgram(argc, argv);
    for (const char *name : {"cmdList.ini", "default.ini"})
        std::remove((ExeFolder() + name).c_str());
    std::remove(SettingsFileName().c_str());
    Application->CreateForm(frmMain);
    frmMain->Show();
    Application->ProcessMessages();
    const PROCESS_MEMORY_COUNTERS idle = Memory();

    const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, &Tick);
    Application->ProcessMessages();
    LastTick = 0;
    LongestGap = 0;
    frmMain->cmbCmd->SetText("type " + file);
    const double start = Now();
    frmMain->btnRun->Click();
    frmMain->MemoConsole->Repaint();
    const double took = Now() - start;
    Application->ProcessMessages();
    ::KillTimer(nullptr, timer);
    const PROCESS_MEMORY_COUNTERS after = Memory();

    const AnsiString text = frmMain->MemoConsole->Text();
    const AnsiString prompt = GetCurrentDir() + ">\r\n";
    const bool whole = text.size() >= prompt.size() &&
                       text.compare(text.size() - prompt.size(), prompt.size(), prompt) == 0 &&
                       text.find("line 0 x") != std::string::npos;

    frmMain->MemoConsole->SetFocus();
    Application->ProcessMessages();
    const double ctrlEnd = TimedStroke(VK_END, true);
    const bool atEnd = frmMain->MemoConsole->SelStart() == frmMain->MemoConsole->GetTextLen();
    const double ctrlHome = TimedStroke(VK_HOME, true);
    const bool atStart = frmMain->MemoConsole->SelStart() == 0;
    const double tabOut = TimedStroke(VK_TAB, false);
    const bool left = frmMain->cmbCmd->Focused();
    double start2 = Now();
    frmMain->MemoConsole->SetFocus();
    Application->ProcessMessages();
    ::RedrawWindow(frmMain->Handle(), nullptr, nullptr,
                   RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    const double focusBack = Now() - start2;
    const bool back = frmMain->MemoConsole->Focused();

    std::ofstream out(resultFile);
    out << "window_s=" << took << "\ngap_ms=" << LongestGap * 1000 << "\nidle_ws="
        << idle.WorkingSetSize << "\nidle_pf=" << idle.PagefileUsage << "\npeak_ws="
        << after.PeakWorkingSetSize << "\npeak_pf=" << after.PeakPagefileUsage
        << "\nview_bytes=" << text.size() << "\nwhole=" << whole << "\nctrl_end_ms="
        << ctrlEnd * 1000 << "\nctrl_end_ok=" << atEnd << "\nctrl_home_ms=" << ctrlHome * 1000
        << "\nctrl_home_ok=" << atStart << "\ntab_out_ms=" << tabOut * 1000 << "\ntab_out_ok="
        << left << "\nfocus_back_ms=" << focusBack * 1000 << "\nfocus_back_ok=" << back << "\n";
    out.close();
    frmMain->Close();
    return whole ? 0 : 1;
}

std::map<std::string, double> ReadFigures(const std::string &file) {
    std::map<std::string, double> figures;
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line))
        if (const auto eq = line.find('='); eq != std::string::npos)
            figures[line.substr(0, eq)] = std::atof(line.c_str() + eq + 1);
    return figures;
}

// Starts this program as the window's side and waits for it.
std::map<std::string, double> RunWindowSide(const std::string &file) {
    char self[MAX_PATH];
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    const std::string resultFile = TempFolder() + "quellun-bench-view.result";
    std::remove(resultFile.c_str());
    std::string line = "\"" + std::string(self) + "\" --window \"" + file + "\" \"" + resultFile + "\"";
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessA(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                          &startup, &started)) {
        std::fprintf(stderr, "cannot start the window's side\n");
        std::exit(1);
    }
    ::WaitForSingleObject(started.hProcess, INFINITE);
    ::CloseHandle(started.hProcess);
    ::CloseHandle(started.hThread);
    auto figures = ReadFigures(resultFile);
    std::remove(resultFile.c_str());
    return figures;
}

} // namespace

int main(int argc, char **argv) {
    if (argc > 3 && std::string(argv[1]) == "--window")
        return WindowSide(argc, argv);
    std::vector<double> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::atof(argv[i]));
    if (sizes.empty())
        sizes = {4, 16, 64};

    std::printf("type FILE of 80-byte lines: in the window (to the prompt painted) beside a plain "
                "ReadFile loop on the same child; MB = 2^20 bytes\n");
    std::printf("%8s %10s %10s %7s %8s %16s %16s %9s %9s\n", "size", "window s", "loop s",
                "ratio", "wait ms", "working set MB", "committed MB", "B/B ws", "B/B cm");
    double worstRatio = 0;
    std::map<std::string, double> last;
    bool allWhole = true;
    for (double mb : sizes) {
        const std::string file = TempFolder() + "quellun-bench-view.txt";
        WriteLines(file, mb);
        const std::string commandLine = InterpreterPrefix() + "type " + file;
        const double loopStart = Now();
        const std::size_t bytes = bench::PlainCapture(commandLine).size();
        const double loop = Now() - loopStart;
        last = RunWindowSide(file);
        std::remove(file.c_str());
        if (last.empty()) {
            std::printf("%6.0f MB: the window's side reported nothing\n", mb);
            allWhole = false;
            continue;
        }
        const double ratio = last["window_s"] / loop;
        worstRatio = std::max(worstRatio, ratio);
        // What the window holds beyond the idle window, per byte of output: the working set's
        // growth (what the process touched) and the committed memory's (what it asked for).
        const double grownWs = last["peak_ws"] - last["idle_ws"];
        const double grownCm = last["peak_pf"] - last["idle_pf"];
        std::printf("%5.0f MB %10.3f %10.3f %7.2f %8.0f %7.1f > %6.1f %7.1f > %6.1f %9.2f %9.2f%s\n",
                    mb, last["window_s"], loop, ratio, last["gap_ms"], last["idle_ws"] / kMiB,
                    last["peak_ws"] / kMiB, last["idle_pf"] / kMiB, last["peak_pf"] / kMiB,
                    grownWs / static_cast<double>(bytes), grownCm / static_cast<double>(bytes),
                    last["whole"] ? "" : "  (the view did not end with the output and the prompt)");
        allWhole = allWhole && last["whole"] != 0;
    }
    if (!last.empty())
        std::printf("after the last size, key to the window painted: Ctrl+End %.1f ms%s, "
                    "Ctrl+Home %.1f ms%s, Tab out of the view %.1f ms%s, focus back %.1f ms%s\n",
                    last["ctrl_end_ms"], last["ctrl_end_ok"] ? "" : " (caret not at the end)",
                    last["ctrl_home_ms"], last["ctrl_home_ok"] ? "" : " (caret not at the start)",
                    last["tab_out_ms"], last["tab_out_ok"] ? "" : " (focus did not leave)",
                    last["focus_back_ms"], last["focus_back_ok"] ? "" : " (focus not back)");
    std::printf("ratio=%.2f\n", worstRatio);
    return allWhole ? 0 : 1;
}
