// How long a window keeps a user waiting, seen from outside its process: sends the window the
// window manager's ping (_NET_WM_PING) every 10 ms and times each answer, until SIGTERM or
// SIGINT; then prints the longest answer and the number of pings. A window that stops serving
// its events answers late; one that never answers counts until the end.
//   bench_x_ping WINDOW_ID
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <poll.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

volatile sig_atomic_t stopAsked = 0;
void AskStop(int) {
    stopAsked = 1;
}

using Clock = std::chrono::steady_clock;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_x_ping WINDOW_ID\n");
        return 2;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    signal(SIGTERM, AskStop);
    signal(SIGINT, AskStop);
    const Window root = DefaultRootWindow(display);
    // The answer goes to the root window, to those who listen to its changes (Qt) or to its
    // children's (the convention).
    XSelectInput(display, root, StructureNotifyMask | SubstructureNotifyMask);
    const Atom protocols = XInternAtom(display, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(display, "_NET_WM_PING", False);
    double longest = 0;
    long pings = 0;
    unsigned long stamp = 1;
    while (!stopAsked) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = protocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(ping);
        event.xclient.data.l[1] = static_cast<long>(++stamp);
        event.xclient.data.l[2] = static_cast<long>(window);
        XSendEvent(display, window, False, NoEventMask, &event);
        XFlush(display);
        const auto sent = Clock::now();
        bool answered = false;
        while (!answered && !stopAsked) {
            while (!answered && XPending(display)) {
                XEvent reply;
                XNextEvent(display, &reply);
                answered = reply.type == ClientMessage && reply.xclient.message_type == protocols &&
                           static_cast<Atom>(reply.xclient.data.l[0]) == ping &&
                           static_cast<unsigned long>(reply.xclient.data.l[1]) == stamp;
            }
            if (!answered) {
                pollfd fd{ConnectionNumber(display), POLLIN, 0};
                poll(&fd, 1, 5);
            }
        }
        longest = std::max(longest, Ms(Clock::now() - sent));
        ++pings;
        if (!stopAsked)
            poll(nullptr, 0, 10);
    }
    std::printf("longest_ms=%.1f pings=%ld\n", longest, pings);
    XCloseDisplay(display);
    return 0;
}
