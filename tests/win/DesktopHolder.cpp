// Keeps wine's desktop for the tests' windows. Wine starts its desktop process from the first
// program that needs it, on that program's X display, and ends it a little after the last
// program with windows ends. Left to itself it comes and goes between tests: started by an
// end-to-end test on that test's own X server it dies with it, and the next test's windows cannot
// be made until a new one has started. wine.sh start runs this on the tests' private display and
// wine.sh stop ends it with the wine server.
#include <windows.h>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Asking for the desktop window starts the desktop process; a window of our own (one that
    // only takes messages, never shown) keeps this program among the desktop's users.
    ::GetDesktopWindow();
    if (!::CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr,
                           nullptr))
        return 1;
    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0)
        ::DispatchMessageW(&message);
    return 0;
}
