// The typed line reaches the screen before the child starts: the view is painted while the
// runner waits, not only when the child has ended. Paint events are Qt's, so this is the Qt
// build's test.
#include "AppHarness.h"
#include "forms/qt/QtNative.h"

#include <QAbstractScrollArea>
#include <QEvent>

#include <time.h>

namespace {

double RealtimeSeconds() {
    timespec t{};
    ::clock_gettime(CLOCK_REALTIME, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

TEST_F(AppTest, TheTypedLineIsPaintedBeforeTheChildStarts) {
    StartWindow();
    // Each paint of the view is stamped with the clock the child prints when it starts.
    struct TPaints : QObject {
        std::vector<std::pair<double, std::string>> Seen;
        bool eventFilter(QObject *, QEvent *e) override {
            if (e->type() == QEvent::Paint)
                Seen.push_back({RealtimeSeconds(), frmMain->MemoConsole->Text()});
            return false;
        }
    } paints;
    auto *memo = static_cast<QAbstractScrollArea *>(qtb::WidgetOf(frmMain->MemoConsole));
    memo->viewport()->installEventFilter(&paints);
    const std::string line = "date +%s.%N";
    TypeAndEnter(line);
    memo->viewport()->removeEventFilter(&paints);
    const std::string text = frmMain->MemoConsole->Text();
    const std::size_t at = text.find(line + "\n");
    ASSERT_NE(at, std::string::npos);
    const double childStart = std::stod(text.substr(at + line.size() + 1));
    bool paintedBefore = false;
    for (const auto &[when, shown] : paints.Seen)
        if (when < childStart && shown.find(line + "\n") != std::string::npos)
            paintedBefore = true;
    EXPECT_TRUE(paintedBefore);
}

} // namespace
