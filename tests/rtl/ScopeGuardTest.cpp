// The scope guard: its action runs once on every way out unless dismissed, and a failing action
// gives way to the failure that was already on its way out.
#include "rtl/ScopeGuard.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

struct TOutcome {
    int runs = 0;
    std::string caught; // what left the function, "" when nothing did
};

TEST(ScopeGuard, RunsOnceOnEveryWayOut) {
    struct Case {
        const char *what;
        bool bodyThrows, actionThrows, dismiss;
        int runs;
        const char *caught;
    };
    const Case cases[] = {
        {"normal return", false, false, false, 1, ""},
        {"body fails", true, false, false, 1, "body"},
        {"action fails after a normal return", false, true, false, 1, "action"},
        {"both fail: the body's failure is the one reported", true, true, false, 1, "body"},
        {"dismissed", false, false, true, 0, ""},
        {"dismissed, body fails", true, false, true, 0, "body"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TOutcome out;
        try {
            TScopeGuard guard([&] {
                ++out.runs;
                if (c.actionThrows)
                    throw std::runtime_error("action");
            });
            if (c.dismiss)
                guard.Dismiss();
            if (c.bodyThrows)
                throw std::runtime_error("body");
        } catch (const std::exception &e) {
            out.caught = e.what();
        }
        EXPECT_EQ(out.runs, c.runs);
        EXPECT_EQ(out.caught, c.caught);
    }
}

TEST(ScopeGuard, NestedGuardsRunInnermostFirstWhileAnotherFailureUnwinds) {
    // A guard made during the unwinding of an outer failure (in a destructor) still reports
    // its own failure when its own scope ends normally.
    std::string order;
    std::string caughtInside;
    struct TCleanup {
        std::string &order, &caughtInside;
        ~TCleanup() {
            try {
                TScopeGuard inner([&] {
                    order += "i";
                    throw std::runtime_error("inner");
                });
            } catch (const std::exception &e) {
                caughtInside = e.what();
            }
        }
    };
    try {
        TScopeGuard outer([&] { order += "o"; });
        TCleanup cleanup{order, caughtInside};
        throw std::runtime_error("body");
    } catch (const std::exception &) {
    }
    EXPECT_EQ(order, "io");
    EXPECT_EQ(caughtInside, "inner");
}

} // namespace
