// An action that runs when a scope is left, by return or by exception, so that what a function
// puts back (the focus, the current folder, a list of runs) is put back on every way out.
#pragma once

#include <exception>
#include <utility>

// Runs its action once, when it goes away, unless dismissed. Left by an exception, a failure of
// the action itself is dropped, so that the first failure is the one reported; left normally,
// the action's failure goes on to the caller as any other would.
template <class Action>
class TScopeGuard {
public:
    explicit TScopeGuard(Action action)
        : FAction(std::move(action)), FExceptions(std::uncaught_exceptions()) {}
    TScopeGuard(const TScopeGuard &) = delete;
    TScopeGuard &operator=(const TScopeGuard &) = delete;
    ~TScopeGuard() noexcept(false) {
        if (!FActive)
            return;
        if (std::uncaught_exceptions() > FExceptions) {
            try {
                FAction();
            } catch (...) {
            }
        } else {
            FAction();
        }
    }
    // The action will not run.
    void Dismiss() { FActive = false; }

private:
    Action FAction;
    int FExceptions;
    bool FActive = true;
};
