// The hook through which exceptions caught at COM boundaries reach the application.
#include "ComTypes.h"

#include <cstdio>
#include <stdexcept>

void (*ComExceptionHandler)(const std::exception &) = nullptr;

namespace {

void Deliver(const std::exception &e) noexcept {
    try {
        if (ComExceptionHandler) {
            ComExceptionHandler(e);
            return;
        }
    } catch (...) {
        // The handler failed as well; fall back to the plain report below.
    }
    std::fprintf(stderr, "%s\n", e.what());
}

} // namespace

void ReportComException() noexcept {
    try {
        throw;
    } catch (const std::exception &e) {
        Deliver(e);
    } catch (...) {
        Deliver(std::runtime_error("unknown exception"));
    }
}
