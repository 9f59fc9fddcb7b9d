// The window on screens of other densities, measured on the windows themselves: at the start it
// is laid out for the density of the screen it starts on (the design is made for 96 pixels per
// inch), and when the system says the density under it changed (WM_DPICHANGED: another monitor,
// or the user's scale setting) it lays itself out and takes its fonts for the new density and
// goes to the rectangle the system suggests.
//
// These tests hold on any screen. The end-to-end test of the density (e2e_dpi.sh) runs them in a
// wine prefix whose screen has 144 pixels per inch (QUELLUN_TEST_DPI says which density the
// screen must have there), and may ask them to hold the window still at named moments for its
// screenshots (QUELLUN_TEST_SHOTS: a folder where a test leaves NAME.ready and waits for
// NAME.go).
#include "AppHarness.h"

#include "forms/win32/Win32Native.h"

#include <windows.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

// The screen's density as the system gives it to the program.
int ScreenDpi() {
    const HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi;
}

RECT WindowRect(TWinControl *c) {
    RECT r{};
    ::GetWindowRect(c->Handle(), &r);
    return r;
}

// A control's rectangle in its parent window's client coordinates.
RECT RectInParent(TWinControl *c) {
    RECT r = WindowRect(c);
    ::MapWindowPoints(nullptr, ::GetParent(c->Handle()), reinterpret_cast<POINT *>(&r), 2);
    return r;
}

// The character height (the cell without its internal leading) of the font the control's
// window draws with, as the font realized on the screen has it; `seen` gets the face and the
// cell's figures for a failure's message.
int FontCharHeight(TWinControl *c, std::string &seen) {
    const auto font = reinterpret_cast<HFONT>(::SendMessageW(c->Handle(), WM_GETFONT, 0, 0));
    if (!font) {
        seen += " (no font)";
        return 0;
    }
    const HDC dc = ::GetDC(c->Handle());
    const HGDIOBJ old = ::SelectObject(dc, font);
    TEXTMETRICW tm{};
    ::GetTextMetricsW(dc, &tm);
    wchar_t face[LF_FACESIZE] = {};
    ::GetTextFaceW(dc, LF_FACESIZE, face);
    LOGFONTW asked{};
    ::GetObjectW(font, sizeof asked, &asked);
    ::SelectObject(dc, old);
    ::ReleaseDC(c->Handle(), dc);
    seen += " (" + w32::AnsiFromWide(face) + ": asked " + std::to_string(asked.lfHeight) +
            ", cell " + std::to_string(tm.tmHeight) + " leading " +
            std::to_string(tm.tmInternalLeading) + ")";
    return tm.tmHeight - tm.tmInternalLeading;
}

// What the window shows of its layout, in pixels of the screen.
struct TLayout {
    int BoxLeft, BoxHeight;         // the command box in the cool bar
    int RunWidth, RunHeight;        // the Run button
    int RunRightGap;                // from the Run button to the right edge of its panel
    int TopPanelHeight;             // the panel holding the box and the button
    int ViewTop;                    // the output view, under that panel
    int BoxFont, RunFont, ViewFont; // character heights
    std::string Fonts;              // what the fonts are (for messages only)
};

TLayout Measure(TfrmMain *form) {
    TLayout m{};
    const RECT box = RectInParent(form->cmbCmd);
    m.BoxLeft = box.left;
    m.BoxHeight = box.bottom - box.top;
    const RECT run = RectInParent(form->btnRun);
    m.RunWidth = run.right - run.left;
    m.RunHeight = run.bottom - run.top;
    RECT panel{};
    ::GetClientRect(form->Panel2->Handle(), &panel);
    m.RunRightGap = panel.right - run.right;
    const RECT top = WindowRect(form->Panel1);
    m.TopPanelHeight = top.bottom - top.top;
    m.ViewTop = RectInParent(form->MemoConsole).top;
    m.BoxFont = FontCharHeight(form->cmbCmd, m.Fonts);
    m.RunFont = FontCharHeight(form->btnRun, m.Fonts);
    m.ViewFont = FontCharHeight(form->MemoConsole, m.Fonts);
    return m;
}

int Scaled(int designPixels, int dpi) {
    return MulDivRounded(designPixels, dpi, TForm::DesignPixelsPerInch);
}

// The design of the window (Panel1 41 high; the box at 9 in its band, 20 high; the Run button
// 65 x 26, 8 from its panel's right edge of 81; the window's font 12 pixels, the view's 13)
// at `dpi`.
TLayout Designed(int dpi) {
    return {Scaled(9, dpi),
            Scaled(20, dpi),
            Scaled(65, dpi),
            Scaled(26, dpi),
            Scaled(8, dpi),
            Scaled(41, dpi),
            Scaled(41, dpi),
            Scaled(12, dpi),
            Scaled(12, dpi),
            Scaled(13, dpi),
            ""};
}

std::string Show(const TLayout &m) {
    std::ostringstream s;
    s << "box left " << m.BoxLeft << " height " << m.BoxHeight << "; run " << m.RunWidth << " x "
      << m.RunHeight << " gap " << m.RunRightGap << "; top panel " << m.TopPanelHeight
      << "; view top " << m.ViewTop << "; fonts " << m.BoxFont << " " << m.RunFont << " "
      << m.ViewFont << m.Fonts;
    return s.str();
}

// Every figure within a pixel of the expected one (the layout rounds to whole pixels).
void ExpectWithinAPixel(const TLayout &measured, const TLayout &expected) {
    const std::pair<const char *, std::pair<int, int>> figures[] = {
        {"box left", {measured.BoxLeft, expected.BoxLeft}},
        {"box height", {measured.BoxHeight, expected.BoxHeight}},
        {"Run width", {measured.RunWidth, expected.RunWidth}},
        {"Run height", {measured.RunHeight, expected.RunHeight}},
        {"Run right gap", {measured.RunRightGap, expected.RunRightGap}},
        {"top panel height", {measured.TopPanelHeight, expected.TopPanelHeight}},
        {"view top", {measured.ViewTop, expected.ViewTop}},
        {"box font", {measured.BoxFont, expected.BoxFont}},
        {"Run font", {measured.RunFont, expected.RunFont}},
        {"view font", {measured.ViewFont, expected.ViewFont}},
    };
    for (const auto &[name, values] : figures)
        EXPECT_NEAR(values.first, values.second, 1)
            << name << "\nmeasured: " << Show(measured) << "\nexpected: " << Show(expected);
}

// Under the end-to-end test: holds the window as it is (its messages served) until the test
// has taken its screenshot.
void HoldForScreenshot(const std::string &name) {
    const char *folder = std::getenv("QUELLUN_TEST_SHOTS");
    if (!folder || !*folder)
        return;
    const fs::path ready = fs::path(folder) / (name + ".ready");
    const fs::path go = fs::path(folder) / (name + ".go");
    std::ofstream(ready) << name << "\n";
    EXPECT_TRUE(user::WaitUntil([&] { return fs::exists(go); }, 60000))
        << "no screenshot taken of " << name;
}

} // namespace

static void PrintTo(const TWindowBounds &b, std::ostream *os) {
    *os << b.Left << ", " << b.Top << ", " << b.Width << " x " << b.Height;
}

TEST_F(AppTest, TheWindowStartsLaidOutForTheDensityOfTheScreen) {
    const int dpi = ScreenDpi();
    if (const char *asked = std::getenv("QUELLUN_TEST_DPI")) {
        ASSERT_EQ(dpi, std::atoi(asked)) << "the screen does not have the density the test set";
    }
    StartWindow();
    // The program's manifest (which the test program has too) makes the window aware of each
    // monitor's density, so that the system neither stretches it nor keeps WM_DPICHANGED from
    // it: version 2 where the system has it (wine 8 has version 1 only).
    const DPI_AWARENESS_CONTEXT context = ::GetWindowDpiAwarenessContext(frmMain->Handle());
    EXPECT_EQ(::GetAwarenessFromDpiAwarenessContext(context), DPI_AWARENESS_PER_MONITOR_AWARE);
    if (::IsValidDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)) {
        EXPECT_TRUE(
            ::AreDpiAwarenessContextsEqual(context, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2));
    }
    EXPECT_EQ(frmMain->PixelsPerInch(), dpi);
    ExpectWithinAPixel(Measure(frmMain), Designed(dpi));
    // Without a settings file the window has its default size, 800 x 600 as designed, on this
    // screen (the work area here is larger than that).
    const TWindowBounds outer = user::OuterBounds(frmMain);
    EXPECT_EQ(outer.Width, Scaled(800, dpi));
    EXPECT_EQ(outer.Height, Scaled(600, dpi));
    HoldForScreenshot("start-" + std::to_string(dpi));
}

TEST_F(AppTest, ADensityChangeLaysTheWindowOutAgainAndTakesTheSuggestedRectangle) {
    const int start = ScreenDpi();
    StartWindow();
    const TLayout atStart = Measure(frmMain);
    struct Step {
        int dpi;
        RECT suggested;
    };
    // Larger, smaller and back: each from the density before it, as a window dragged across
    // monitors goes. The last step must give the layout of the start again.
    const Step steps[] = {
        {start * 2, {30, 20, 30 + Scaled(800, start * 2) / 2, 20 + Scaled(600, start * 2) / 2}},
        {120, {50, 40, 50 + Scaled(800, 120), 40 + Scaled(600, 120)}},
        {start, {10, 10, 10 + Scaled(800, start), 10 + Scaled(600, start)}},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE("to " + std::to_string(step.dpi) + " pixels per inch");
        RECT suggested = step.suggested;
        const LRESULT result =
            ::SendMessageW(frmMain->Handle(), WM_DPICHANGED, MAKEWPARAM(step.dpi, step.dpi),
                           reinterpret_cast<LPARAM>(&suggested));
        user::ProcessEvents();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(frmMain->PixelsPerInch(), step.dpi);
        const TWindowBounds outer = user::OuterBounds(frmMain);
        EXPECT_EQ(outer, (TWindowBounds{step.suggested.left, step.suggested.top,
                                        step.suggested.right - step.suggested.left,
                                        step.suggested.bottom - step.suggested.top}));
        // The panels follow the window's new size.
        EXPECT_EQ(WindowRect(frmMain->Panel1).right - WindowRect(frmMain->Panel1).left,
                  frmMain->ClientWidth());
        ExpectWithinAPixel(Measure(frmMain), Designed(step.dpi));
        HoldForScreenshot("changed-" + std::to_string(start) + "-to-" + std::to_string(step.dpi));
    }
    ExpectWithinAPixel(Measure(frmMain), atStart);
    // The window still works at the end: a line typed and entered runs.
    TypeAndEnter("echo density");
    EXPECT_TRUE(user::WaitUntil(
        [] { return frmMain->MemoConsole->Text().find("density\r\n") != AnsiString::npos; },
        20000));
}
