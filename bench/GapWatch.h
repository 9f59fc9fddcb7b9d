// What the window benchmarks share: the clock in milliseconds, medians, and the watch that stands
// for the window's events.
#pragma once

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <vector>

namespace bench {

using Clock = std::chrono::steady_clock;

inline double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

inline double Median(std::vector<double> v) {
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// A 1 ms timer stands for the window's events: the longest gap between its ticks (and from the
// last tick to Stop) is the longest time the window could not repaint or answer, to within a
// millisecond. (A slower timer would add up to its own step: a tick that falls due just after
// the window was served waits for the next turn, and the gap is then the step plus that wait.)
class TGapWatch {
public:
    TGapWatch() {
        FTimer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&FTimer, &QTimer::timeout, [this] { Tick(); });
    }
    void Start() {
        FLongest = 0;
        FLast = Clock::now();
        FTimer.start(1);
    }
    double StopMs() {
        Tick();
        FTimer.stop();
        return FLongest;
    }

private:
    void Tick() {
        const auto now = Clock::now();
        FLongest = std::max(FLongest, Ms(now - FLast));
        FLast = now;
    }
    QTimer FTimer;
    Clock::time_point FLast;
    double FLongest = 0;
};

} // namespace bench
