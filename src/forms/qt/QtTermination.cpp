// Termination signals (SIGTERM, SIGHUP, SIGINT) as a close of the main form. The signal handler
// only writes a byte to a pipe; the event loop reads it and asks the main form to close, like
// its close box, so the settings and the history are saved on the way out. When that close
// query fails, the error is shown and the program goes on, as at a refused log-off.
#include "QtNative.h"

#include "forms/Forms.h"

#include <QApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int WakeFds[2] = {-1, -1};

void OnTerminationSignal(int sig) {
    // The handler may interrupt code between a failing call and its look at errno.
    const int savedErrno = errno;
    const char byte = static_cast<char>(sig);
    // Nothing else is safe in a signal handler; a full pipe already holds a request.
    [[maybe_unused]] const ssize_t n = ::write(WakeFds[1], &byte, 1);
    errno = savedErrno;
}

} // namespace

namespace qtb {

void InstallTerminationRequest() {
    if (WakeFds[0] >= 0 || ::pipe2(WakeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(WakeFds[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char buffer[64];
        ssize_t n, last = 0;
        while ((n = ::read(WakeFds[0], buffer, sizeof buffer)) > 0)
            last = n;
        if (last == 0 || (Application && Application->HandleCloseRequest()))
            return;
        // No window to close (the program has not made it yet, or a test runs without one):
        // the signal does what it does by default.
        const int sig = static_cast<unsigned char>(buffer[last - 1]);
        ::signal(sig, SIG_DFL);
        ::raise(sig);
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    // Ctrl+C in the terminal the program was started from closes it the same way. A signal the
    // program was started ignoring stays ignored: `nohup` and a shell's background jobs ask so.
    for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
        struct sigaction inherited = {};
        if (sigaction(sig, nullptr, &inherited) == 0 && inherited.sa_handler == SIG_IGN)
            continue;
        sigaction(sig, &action, nullptr);
    }
}

} // namespace qtb
