// How the Windows program keeps up with a large output, under wine or on Windows, driven from
// outside as a user drives it. For each size (default 16 and 64 MB) a file of 80-byte lines is
// shown with `type FILE`; each round, one after the other on the same file:
//   - the program: `quellun.exe` (a copy in a folder of its own, so that it starts with no
//     settings) started by the system in a process of its own, in the folder that holds the
//     file; the line typed into its command box and Enter pressed as keys posted to the box, which
//     go through the program's own message loop as the keyboard's do. The time runs from Enter
//     to the prompt at the end of the view, read from outside (the view's length, then its last
//     characters). Meanwhile this process sends the window a message every 10 ms and times the
//     answer: the longest is the longest the window kept a user waiting. The program's peak
//     memory (working set and committed) beyond its idle window's, per byte of output;
//   - a bare reader: three pipes, CreateProcessA, blocking ReadFile of 64 KB until the end, the
//     same child (the interpreter with the same line) as this console program's child, which
//     shares this program's console or, as under wine started from a shell, has none;
//   - the same bare reader whose child has a console of its own, as the system gives the child
//     of a window program (which has no console to pass on).
// Nothing of this benchmark runs inside the program's process. Medians and ranges over the
// rounds; figures only, nothing is judged.
//   bench_view_win32.exe [--rounds N] [--program PATH] [MB...]
#include "PlainCaptureWin32.h"
#include "rtl/win32/UniqueHandle.h"

#include <psapi.h>
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double kMiB = 1024.0 * 1024.0;
// The view's messages (Scintilla's), asked across processes: they carry no pointers.
constexpr UINT kSciGetLength = 2006;
constexpr UINT kSciGetCharAt = 2007;
// Longer than any wait the window could impose on a user that still counts as an answer.
constexpr UINT kAnswerTimeoutMs = 120000;

double Now() {
    LARGE_INTEGER f, c;
    ::QueryPerformanceFrequency(&f);
    ::QueryPerformanceCounter(&c);
    return static_cast<double>(c.QuadPart) / static_cast<double>(f.QuadPart);
}

double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

std::string Range(const std::vector<double> &v, const char *format) {
    char text[96];
    const auto [low, high] = std::minmax_element(v.begin(), v.end());
    char a[32], b[32], m[32];
    std::snprintf(m, sizeof m, format, Median(v));
    std::snprintf(a, sizeof a, format, *low);
    std::snprintf(b, sizeof b, format, *high);
    std::snprintf(text, sizeof text, "%s (%s-%s)", m, a, b);
    return text;
}

std::string Folder(const std::string &path) {
    return path.substr(0, path.find_last_of("\\/") + 1);
}

std::string SelfPath() {
    char self[MAX_PATH];
    ::GetModuleFileNameA(nullptr, self, MAX_PATH);
    return self;
}

// N MB of lines of 78 characters and CR LF.
std::size_t WriteLines(const std::string &file, double mb) {
    const auto bytes = static_cast<std::size_t>(mb * kMiB);
    std::string text;
    text.reserve(bytes + 80);
    for (std::size_t i = 0; text.size() < bytes; ++i) {
        std::string number = std::to_string(i);
        text += "line " + number + " " + std::string(72 - number.size(), 'x') + "\r\n";
    }
    text.resize(bytes - bytes % 80);
    std::ofstream(file, std::ios::binary)
        .write(text.data(), static_cast<std::streamsize>(text.size()));
    return text.size();
}

// The answer to a message sent to `window`, and how long it took (seconds); false when the
// window did not answer at all.
bool Ask(HWND window, UINT message, WPARAM w, DWORD_PTR &answer, double &took) {
    const double start = Now();
    const LRESULT ok =
        ::SendMessageTimeoutW(window, message, w, 0, SMTO_NORMAL, kAnswerTimeoutMs, &answer);
    took = Now() - start;
    return ok != 0;
}

struct TWindows {
    DWORD Process = 0;
    HWND Main = nullptr, Edit = nullptr, View = nullptr;
};

std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

BOOL CALLBACK FindChild(HWND child, LPARAM data) {
    auto &found = *reinterpret_cast<TWindows *>(data);
    const std::wstring name = ClassOf(child);
    if (name == L"Scintilla" && !found.View)
        found.View = child;
    if (name == L"ComboBox" && !found.Edit)
        found.Edit = ::FindWindowExW(child, nullptr, L"Edit", nullptr);
    return TRUE;
}

BOOL CALLBACK FindMain(HWND window, LPARAM data) {
    auto &found = *reinterpret_cast<TWindows *>(data);
    DWORD process = 0;
    ::GetWindowThreadProcessId(window, &process);
    if (process != found.Process || !::IsWindowVisible(window) || ::GetWindow(window, GW_OWNER))
        return TRUE;
    found.Main = window;
    return FALSE;
}

// The program's window, its command box and its view, once it shows them (30 s at most).
TWindows FindWindows(DWORD process) {
    TWindows found;
    found.Process = process;
    const double deadline = Now() + 30;
    while (Now() < deadline) {
        found.Main = nullptr;
        ::EnumWindows(&FindMain, reinterpret_cast<LPARAM>(&found));
        if (found.Main) {
            found.Edit = found.View = nullptr;
            ::EnumChildWindows(found.Main, &FindChild, reinterpret_cast<LPARAM>(&found));
            if (found.Edit && found.View)
                return found;
        }
        ::Sleep(50);
    }
    return {};
}

PROCESS_MEMORY_COUNTERS Memory(HANDLE process) {
    PROCESS_MEMORY_COUNTERS counters{};
    counters.cb = sizeof counters;
    ::GetProcessMemoryInfo(process, &counters, sizeof counters);
    return counters;
}

struct TProgramRound {
    bool Ok = false;
    double Seconds = 0, LongestAnswerMs = 0;
    double RunSeconds = 0;           // to the caption no longer saying that a command runs
    double GrownWs = 0, GrownCm = 0; // bytes beyond the idle window's
};

// True when the view holds at least `length` characters and its last ones are `tail`.
bool ViewEndsWith(HWND view, std::size_t length, const std::string &tail, double &longest) {
    DWORD_PTR answer = 0;
    double took = 0;
    if (!Ask(view, kSciGetLength, 0, answer, took))
        return false;
    longest = std::max(longest, took);
    if (answer < length || answer < tail.size())
        return false;
    for (std::size_t i = 0; i < tail.size(); ++i) {
        DWORD_PTR ch = 0;
        if (!Ask(view, kSciGetCharAt, answer - tail.size() + i, ch, took))
            return false;
        longest = std::max(longest, took);
        if (static_cast<char>(ch) != tail[i])
            return false;
    }
    return true;
}

// One round of the program: started in `folder`, `line` typed and entered, until the view ends
// with `prompt` having grown by at least `outputBytes`.
TProgramRound RunProgram(const std::string &program, const std::string &folder,
                         const std::string &line, std::size_t outputBytes,
                         const std::string &prompt) {
    TProgramRound round;
    // Each round starts as a first start does: no settings, no history beside the program.
    for (const char *name : {"quellun.ini", "cmdList.ini", "default.ini"})
        std::remove((Folder(program) + name).c_str());
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    std::string commandLine = "\"" + program + "\"";
    // Without this program's console, as a window program started from the desktop has none (a
    // child the program starts then gets a console of its own). Windows never attaches a window
    // program to its parent's console; wine does, and would pass on this one.
    if (!::CreateProcessA(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE,
                          DETACHED_PROCESS, nullptr, folder.c_str(), &startup, &started)) {
        std::fprintf(stderr, "cannot start %s (%lu)\n", program.c_str(), ::GetLastError());
        return round;
    }
    const UniqueHandle process(started.hProcess);
    UniqueHandle(started.hThread).Reset();
    ::WaitForInputIdle(process.Get(), 30000);
    const TWindows windows = FindWindows(started.dwProcessId);
    if (!windows.Main) {
        std::fprintf(stderr, "the program's window did not appear\n");
        ::TerminateProcess(process.Get(), 1);
        return round;
    }
    DWORD_PTR answer = 0;
    double took = 0;
    Ask(windows.Main, WM_NULL, 0, answer, took);
    Ask(windows.View, kSciGetLength, 0, answer, took);
    const std::size_t before = answer;
    const PROCESS_MEMORY_COUNTERS idle = Memory(process.Get());

    // The line, character by character, as the keyboard's characters arrive; then Enter, key
    // down and up, which the program's loop translates as it does a real key's.
    for (const char c : line)
        ::PostMessageW(windows.Edit, WM_CHAR, static_cast<unsigned char>(c), 1);
    for (const double deadline = Now() + 10; Now() < deadline; ::Sleep(10)) {
        if (Ask(windows.Edit, WM_GETTEXTLENGTH, 0, answer, took) && answer == line.size())
            break;
    }
    const LPARAM enter =
        1 | (static_cast<LPARAM>(::MapVirtualKeyW(VK_RETURN, MAPVK_VK_TO_VSC)) << 16);
    double longest = 0;
    const double start = Now();
    ::PostMessageW(windows.Edit, WM_KEYDOWN, VK_RETURN, enter);
    ::PostMessageW(windows.Edit, WM_KEYUP, VK_RETURN, enter | (static_cast<LPARAM>(3) << 30));
    const std::size_t length = before + line.size() + outputBytes + prompt.size();
    bool sawRun = false;
    for (;;) {
        if (!Ask(windows.Main, WM_NULL, 0, answer, took))
            break;
        longest = std::max(longest, took);
        // The caption of another process's window is read without a message to it.
        wchar_t caption[16] = {};
        ::GetWindowTextW(windows.Main, caption, 16);
        const bool running = std::wcsncmp(caption, L"\u5B9F\u884C\u4E2D", 3) == 0;
        if (running)
            sawRun = true;
        else if (sawRun && round.RunSeconds == 0)
            round.RunSeconds = Now() - start;
        if (ViewEndsWith(windows.View, length, prompt, longest)) {
            round.Ok = true;
            break;
        }
        if (::WaitForSingleObject(process.Get(), 10) == WAIT_OBJECT_0)
            break;
    }
    round.Seconds = Now() - start;
    round.LongestAnswerMs = longest * 1000;
    const PROCESS_MEMORY_COUNTERS after = Memory(process.Get());
    round.GrownWs =
        static_cast<double>(after.PeakWorkingSetSize) - static_cast<double>(idle.WorkingSetSize);
    round.GrownCm =
        static_cast<double>(after.PeakPagefileUsage) - static_cast<double>(idle.PagefileUsage);

    ::PostMessageW(windows.Main, WM_CLOSE, 0, 0);
    if (::WaitForSingleObject(process.Get(), 30000) != WAIT_OBJECT_0)
        ::TerminateProcess(process.Get(), 1);
    return round;
}

} // namespace

int main(int argc, char **argv) {
    int rounds = 3;
    std::string program =
        Folder(Folder(SelfPath()).substr(0, Folder(SelfPath()).size() - 1)) + "quellun.exe";
    std::vector<double> sizes;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--rounds" && i + 1 < argc)
            rounds = std::max(1, std::atoi(argv[++i]));
        else if (arg == "--program" && i + 1 < argc)
            program = argv[++i];
        else
            sizes.push_back(std::atof(argv[i]));
    }
    if (sizes.empty())
        sizes = {16, 64};

    // The program runs as a copy in a folder of its own (its settings go beside it); the file
    // lies in the folder it starts in, the bare readers' current folder too.
    char temp[MAX_PATH];
    ::GetTempPathA(MAX_PATH, temp);
    const std::string folder = std::string(temp) + "quellun-bench-view";
    const std::string appFolder = folder + "\\app\\";
    ::CreateDirectoryA(folder.c_str(), nullptr);
    ::CreateDirectoryA(appFolder.c_str(), nullptr);
    const std::string copy = appFolder + "quellun.exe";
    if (!::CopyFileA(program.c_str(), copy.c_str(), FALSE)) {
        std::fprintf(stderr, "cannot copy %s\n", program.c_str());
        return 2;
    }
    ::SetCurrentDirectoryA(folder.c_str());
    char current[MAX_PATH];
    ::GetCurrentDirectoryA(MAX_PATH, current);
    const std::string prompt = std::string(current) + ">\r\n";
    char system[MAX_PATH];
    ::GetSystemDirectoryA(system, MAX_PATH);
    const std::string child = std::string(system) + "\\cmd.exe /c type big.txt";

    std::printf("type FILE of 80-byte lines in quellun.exe driven from outside (Enter to the "
                "prompt in the view), beside a bare ReadFile reader of the same child; %d rounds, "
                "median (range); MB = 2^20 bytes\n",
                rounds);
    bool allOk = true;
    for (const double mb : sizes) {
        const std::size_t bytes = WriteLines(folder + "\\big.txt", mb);
        std::vector<double> window, run, answer, ws, cm, bare, bareConsole;
        for (int r = 0; r < rounds; ++r) {
            double start = Now();
            const std::size_t got = bench::PlainCapture(child).size();
            bare.push_back(Now() - start);
            start = Now();
            bench::PlainCapture(child, CREATE_NEW_CONSOLE);
            bareConsole.push_back(Now() - start);
            const TProgramRound round = RunProgram(copy, folder, "type big.txt", got, prompt);
            if (!round.Ok) {
                std::printf("%5.0f MB round %d: the view did not end with the prompt\n", mb, r + 1);
                allOk = false;
                continue;
            }
            std::printf("%5.0f MB round %d: program %.2f s (the run %.2f s), bare reader %.2f s, "
                        "with a console %.2f s, longest answer %.0f ms\n",
                        mb, r + 1, round.Seconds, round.RunSeconds, bare.back(), bareConsole.back(),
                        round.LongestAnswerMs);
            std::fflush(stdout);
            window.push_back(round.Seconds);
            run.push_back(round.RunSeconds);
            answer.push_back(round.LongestAnswerMs);
            ws.push_back(round.GrownWs / static_cast<double>(bytes));
            cm.push_back(round.GrownCm / static_cast<double>(bytes));
        }
        std::remove((folder + "\\big.txt").c_str());
        if (window.empty())
            continue;
        const double ratio = Median(window) / Median(bare);
        const double ratioConsole = Median(window) / Median(bareConsole);
        std::printf("%5.0f MB program %s s (the run %s s); bare reader %s s, its child with a "
                    "console of its own %s s\n",
                    mb, Range(window, "%.2f").c_str(), Range(run, "%.2f").c_str(),
                    Range(bare, "%.2f").c_str(), Range(bareConsole, "%.2f").c_str());
        std::printf("         longest answer %s ms; peak memory beyond the idle window, per byte "
                    "of output: working set %s, committed %s\n",
                    Range(answer, "%.0f").c_str(), Range(ws, "%.2f").c_str(),
                    Range(cm, "%.2f").c_str());
        std::printf(
            "view_%.0fmb ratio=%.2f ratio_console=%.2f answer_ms=%.0f bytes_per_byte=%.2f\n", mb,
            ratio, ratioConsole, *std::max_element(answer.begin(), answer.end()),
            std::max(Median(ws), Median(cm)));
    }
    return allOk ? 0 : 1;
}
