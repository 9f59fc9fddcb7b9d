// Termination signals as a close of the main form. The signal handler only writes a byte to a
// pipe; the event loop reads it and asks the main form to close, like its close box, so the
// settings and the history are saved on the way out. When that close query fails, the error is
// shown and the program goes on, as at a refused log-off.
#include "QtNative.h"

#include "forms/Forms.h"

#include <QApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int WakeFds[2] = {-1, -1};

void OnTerminationSignal(int) {
    const char byte = 1;
    // Nothing else is safe in a signal handler; a full pipe already holds a request.
    [[maybe_unused]] const ssize_t n = ::write(WakeFds[1], &byte, 1);
}

} // namespace

namespace qtb {

void InstallTerminationRequest() {
    if (WakeFds[0] >= 0 || ::pipe2(WakeFds, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto *notifier = new QSocketNotifier(WakeFds[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char buffer[64];
        while (::read(WakeFds[0], buffer, sizeof buffer) > 0) {
        }
        CallGuarded([] {
            if (Application && Application->MainForm())
                Application->MainForm()->Close();
        });
    });
    struct sigaction action = {};
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGHUP, &action, nullptr);
}

} // namespace qtb
