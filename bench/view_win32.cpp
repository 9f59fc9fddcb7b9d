// How the Windows output view takes a large block, under wine or on Windows: the main window as
// the program makes it, a block of N MB of 60-character lines appended as a run's output is
// (AddOutput's path: TMemo::AppendText), timed, with the longest time the window's messages
// waited meanwhile (a timer that should fire every 10 ms), beside the plain EDIT control
// taking the same text in one insertion.
//   bench_view_win32.exe [MB]
#include "app/uMain.h"
#include "forms/win32/Win32Native.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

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

std::string Lines(std::size_t bytes) {
    std::string text;
    text.reserve(bytes + 64);
    for (std::size_t i = 0; text.size() < bytes; ++i)
        text +=
            "line " + std::to_string(i) + std::string(53 - std::to_string(i).size(), '.') + "\r\n";
    return text;
}

} // namespace

int main(int argc, char **argv) {
    const double mb = argc > 1 ? std::atof(argv[1]) : 2.0;
    const std::string text = Lines(static_cast<std::size_t>(mb * 1048576));
    InitializeProgram(argc, argv);
    Application->CreateForm(frmMain);
    frmMain->Show();
    Application->ProcessMessages();

    const UINT_PTR timer = ::SetTimer(nullptr, 0, 10, &Tick);
    LastTick = 0;
    const double start = Now();
    frmMain->MemoConsole->AppendText(text, "\r\n");
    const double took = Now() - start;
    Application->ProcessMessages();
    ::KillTimer(nullptr, timer);
    const bool whole = frmMain->MemoConsole->GetTextLen() >= static_cast<int>(text.size());

    // The same text in one insertion into a plain EDIT control of the same size.
    const HWND plain =
        ::CreateWindowExW(0, L"EDIT", L"",
                          WS_OVERLAPPEDWINDOW | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL |
                              ES_AUTOHSCROLL | WS_VSCROLL | WS_HSCROLL,
                          0, 0, 800, 600, nullptr, nullptr, nullptr, nullptr);
    ::SendMessageW(plain, EM_SETLIMITTEXT, 0, 0);
    const std::wstring wide = w32::WideFromAnsi(text);
    const double plainStart = Now();
    ::SendMessageW(plain, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(wide.c_str()));
    const double plainTook = Now() - plainStart;

    std::printf("%.1f MB (%zu lines) into the view: %.3f s, longest wait of the window's "
                "messages %.0f ms, text whole: %s\n",
                mb, text.size() / 60, took, LongestGap * 1000, whole ? "yes" : "NO");
    std::printf("plain EDIT, one insertion: %.3f s\nratio=%.2f\n", plainTook, took / plainTook);
    ::DestroyWindow(plain);
    frmMain->Close();
    return whole ? 0 : 1;
}
