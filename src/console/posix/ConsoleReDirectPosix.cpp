// The runner on POSIX systems: `SHELL -c LINE` (the user's shell of the POSIX family, else
// /bin/sh) on three pipes, started with posix_spawn in a process group of its own, watched
// through a pidfd, asked to end with SIGTERM and made to with SIGKILL, with everything it started
// (Descendants.h). The run itself is the portable loop's (RunLoop.cpp).
#include "console/ChildRun.h"

#include "ChildWatch.h"
#include "Descendants.h"
#include "Interpreter.h"
#include "console/ConsoleReDirectText.h"
#include "rtl/SysUtils.h"
#include "rtl/posix/UniqueFd.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif

extern char **environ;

namespace {

// Step of the polling loop used where there is no pidfd: the child's end is noticed this late.
constexpr int kPollStepMs = 10;

// The interpreter the tests set; empty: the user's shell, as UserShell chooses it.
AnsiString &InterpreterPath() {
    static AnsiString path;
    return path;
}

// The user's shell ($SHELL) when it is one of the POSIX family, whose syntax the lines and the
// quoting of dropped names are written for, and can be run; else /bin/sh. Asked at every run, so
// that it follows the environment as a terminal's new shell would.
AnsiString UserShell() {
    static const char *const kPosixFamily[] = {"sh", "bash", "dash", "zsh", "ksh", "mksh", "yash"};
    const char *shell = std::getenv("SHELL");
    // A name without a folder would be looked for in the current folder, which `cd` moves.
    if (!shell || shell[0] != '/')
        return "/bin/sh";
    const AnsiString path = shell;
    const AnsiString name = path.substr(path.rfind('/') + 1);
    bool posix = false;
    for (const char *known : kPosixFamily)
        posix = posix || name == known;
    struct stat st;
    if (!posix || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) ||
        ::access(path.c_str(), X_OK) != 0)
        return "/bin/sh";
    return path;
}

bool &UsePidfd() {
    static bool use = true;
    return use;
}

[[noreturn]] void RaiseOSError(int code) {
    throw EOSError(static_cast<unsigned>(code), SysErrorMessage(static_cast<unsigned>(code)));
}

// A pipe end that happens to be 0, 1 or 2 (the program was started with one of them closed)
// would be dup2'ed onto itself in the child, which keeps its close-on-exec flag: move it up.
void KeepAboveStandardDescriptors(UniqueFd &fd) {
    if (fd.Get() > STDERR_FILENO)
        return;
    const int moved = ::fcntl(fd.Get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    if (moved < 0)
        RaiseOSError(errno);
    fd.Reset(moved);
}

struct TPipe {
    UniqueFd Read;
    UniqueFd Write;
};

// Both ends close-on-exec, so that no child (this run's or a nested run's) inherits any end
// except the three its own start puts onto 0, 1 and 2.
TPipe MakePipe() {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        RaiseOSError(errno);
    TPipe pipe{UniqueFd(fds[0]), UniqueFd(fds[1])};
    KeepAboveStandardDescriptors(pipe.Read);
    KeepAboveStandardDescriptors(pipe.Write);
    return pipe;
}

class TSpawnFileActions {
public:
    TSpawnFileActions() {
        if (const int rc = ::posix_spawn_file_actions_init(&FActions); rc != 0)
            RaiseOSError(rc);
    }
    ~TSpawnFileActions() { ::posix_spawn_file_actions_destroy(&FActions); }
    TSpawnFileActions(const TSpawnFileActions &) = delete;
    TSpawnFileActions &operator=(const TSpawnFileActions &) = delete;

    void Dup2(int from, int to) {
        if (const int rc = ::posix_spawn_file_actions_adddup2(&FActions, from, to); rc != 0)
            RaiseOSError(rc);
    }
    const posix_spawn_file_actions_t *Get() const { return &FActions; }

private:
    posix_spawn_file_actions_t FActions;
};

class TSpawnAttributes {
public:
    TSpawnAttributes() {
        if (const int rc = ::posix_spawnattr_init(&FAttributes); rc != 0)
            RaiseOSError(rc);
    }
    ~TSpawnAttributes() { ::posix_spawnattr_destroy(&FAttributes); }
    TSpawnAttributes(const TSpawnAttributes &) = delete;
    TSpawnAttributes &operator=(const TSpawnAttributes &) = delete;

    posix_spawnattr_t *Get() { return &FAttributes; }

private:
    posix_spawnattr_t FAttributes;
};

// The longest single argument the kernel hands to a new program (MAX_ARG_STRLEN: 32 pages, the
// terminating zero included).
constexpr std::size_t kLongestArgument = 32 * 4096 - 1;
// Where the interpreter finds a line too long for an argument.
constexpr int kScriptFd = 3;

// A line too long to be an argument, in a file in memory for the interpreter to read with its
// "." command, which runs it in the shell itself as -c would. The file first closes the
// descriptor the shell reads it through (the shell has its own by then), on the same line, so
// that the commands started by the line do not inherit it and line numbers stay as typed.
UniqueFd LineAsScript(const AnsiString &commandLine) {
    UniqueFd fd(::memfd_create("quellun-command-line", MFD_CLOEXEC));
    if (!fd.Valid())
        RaiseOSError(errno);
    // Above the descriptors the child's start puts in place, so that none of them replaces it.
    const int moved = ::fcntl(fd.Get(), F_DUPFD_CLOEXEC, kScriptFd + 1);
    if (moved < 0)
        RaiseOSError(errno);
    fd.Reset(moved);
    const std::string text = "exec " + std::to_string(kScriptFd) + "<&-; " + commandLine;
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd.Get(), text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            RaiseOSError(n < 0 ? errno : EIO);
        done += static_cast<std::size_t>(n);
    }
    return fd;
}

// Starts the interpreter on `commandLine` with the three given descriptors as its standard
// input, output and error. glibc's posix_spawn reports a failed exec (no interpreter, no right
// to run it) as its result, so a failure to start surfaces here as the system's error.
pid_t StartChild(const AnsiString &interpreter, const AnsiString &commandLine, int input,
                 int output, int error, const std::vector<AnsiString> &additions) {
    TSpawnFileActions actions;
    actions.Dup2(input, STDIN_FILENO);
    actions.Dup2(output, STDOUT_FILENO);
    actions.Dup2(error, STDERR_FILENO);

    TSpawnAttributes attributes;
    // A process group of its own, so that the child can be ended together with everything it
    // starts. Signals the program blocks or ignores (a GUI program often ignores SIGPIPE) are
    // given back their defaults: `yes | head` must end quietly in the child as in a terminal.
    sigset_t noSignals;
    sigemptyset(&noSignals);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGPIPE, SIGXFSZ, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGCHLD, SIGTSTP, SIGTTIN,
                    SIGTTOU, SIGUSR1, SIGUSR2, SIGALRM})
        sigaddset(&defaults, sig);
    int rc = ::posix_spawnattr_setflags(
        attributes.Get(), POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (rc == 0)
        rc = ::posix_spawnattr_setpgroup(attributes.Get(), 0);
    if (rc == 0)
        rc = ::posix_spawnattr_setsigmask(attributes.Get(), &noSignals);
    if (rc == 0)
        rc = ::posix_spawnattr_setsigdefault(attributes.Get(), &defaults);
    if (rc != 0)
        RaiseOSError(rc);

    // The line reaches the interpreter as one argument, unchanged; one too long for that is
    // read by it from a descriptor.
    UniqueFd script;
    std::string line = commandLine;
    if (line.size() > kLongestArgument) {
        script = LineAsScript(commandLine);
        actions.Dup2(script.Get(), kScriptFd);
        line = ". /dev/fd/" + std::to_string(kScriptFd);
        // zsh gives a file it reads with "." its own $0 (the file's name): it runs the text
        // itself, so that $0 stays the shell's as with -c.
        if (interpreter.size() >= 4 && interpreter.compare(interpreter.size() - 4, 4, "/zsh") == 0)
            line = "eval \"$(</dev/fd/" + std::to_string(kScriptFd) + ")\"";
    }
    std::string program = interpreter;
    std::string option = "-c";
    char *argv[] = {program.data(), option.data(), line.data(), nullptr};

    pid_t pid = -1;
    // The program's own environment, or a copy with the caller's additions.
    char **environment = environ;
    std::vector<AnsiString> entries;
    std::vector<char *> pointers;
    if (!additions.empty()) {
        std::vector<std::string_view> current;
        for (char **e = environ; e && *e; ++e)
            current.emplace_back(*e);
        entries = ChildEnvironment(current, additions, false);
        for (AnsiString &entry : entries)
            pointers.push_back(entry.data());
        pointers.push_back(nullptr);
        environment = pointers.data();
    }
    rc = ::posix_spawn(&pid, program.c_str(), actions.Get(), attributes.Get(), argv, environment);
    if (rc != 0)
        RaiseOSError(rc);
    return pid;
}

// The started child, reaped exactly once. A run that is left by an exception (thrown by the
// message pump, or memory running out) cannot hand over the output any more: the child and
// everything it started are ended and reaped rather than left behind.
class TChild {
public:
    // `childrenBefore`: the children this process had before this one was started.
    TChild(pid_t pid, std::vector<TProcessId> childrenBefore, TRunChildEntry &entry)
        : FPid(pid), FChildrenBefore(std::move(childrenBefore)), FEntry(entry) {}
    ~TChild() {
        if (FReaped)
            return;
        if (!TryReap()) {
            SignalAll(SIGKILL);
            Reap();
        }
    }
    TChild(const TChild &) = delete;
    TChild &operator=(const TChild &) = delete;

    pid_t Pid() const { return FPid; }

    // Reaps the child if it has ended; true when it is gone (also when someone else reaped it,
    // for example because the program ignores SIGCHLD).
    bool TryReap() {
        if (FReaped)
            return true;
        int status = 0;
        const pid_t r = ::waitpid(FPid, &status, WNOHANG);
        if (r == FPid)
            Reaped(status);
        else if (r < 0 && errno == ECHILD)
            Reaped(std::nullopt);
        return FReaped;
    }

    // Waits for the child's end (it is known to have ended, or to end at once) and reaps it.
    void Reap() {
        if (FReaped)
            return;
        int status = 0;
        pid_t r;
        while ((r = ::waitpid(FPid, &status, 0)) < 0 && errno == EINTR) {
        }
        Reaped(r == FPid ? std::optional<int>(status) : std::nullopt);
    }

    // How the child ended, once reaped here; Unknown when it was reaped elsewhere.
    TChildEnd Ended(std::uint32_t &code) const {
        if (!FStatus)
            return TChildEnd::Unknown;
        if (WIFEXITED(*FStatus)) {
            code = static_cast<std::uint32_t>(WEXITSTATUS(*FStatus));
            return TChildEnd::Exited;
        }
        if (WIFSIGNALED(*FStatus)) {
            code = static_cast<std::uint32_t>(WTERMSIG(*FStatus));
            return TChildEnd::Signalled;
        }
        return TChildEnd::Unknown;
    }

    // Sends `sig` to the child's process group (while the child is not reaped, its number
    // cannot have been given to another group) and to every other process of the run, in
    // whatever group or session it is.
    void SignalAll(int sig) {
        if (!FReaped)
            ::killpg(FPid, sig);
        SignalRunDescendants(FPid, FChildrenBefore, sig);
    }

private:
    // `status`: the wait status, when this process reaped the child.
    void Reaped(std::optional<int> status) {
        FReaped = true;
        FStatus = status;
        FEntry.Release();
    }

    pid_t FPid;
    std::vector<TProcessId> FChildrenBefore;
    TRunChildEntry &FEntry;
    bool FReaped = false;
    std::optional<int> FStatus;
};

// One read end, and whether it has reached its end.
class TPipeEnd {
public:
    TPipeEnd(UniqueFd fd, TStreamCapture &capture) : FFd(std::move(fd)), FCapture(capture) {}

    // The descriptor to wait on, or -1 once every writer has gone and nothing is left to read:
    // such a pipe stays "ready" for ever and would turn the waits into a busy loop.
    int PollFd() const { return FAtEnd ? -1 : FFd.Get(); }
    void NoteEvents(short revents) {
        if ((revents & (POLLHUP | POLLERR | POLLNVAL)) && !(revents & POLLIN))
            FAtEnd = true;
    }

    std::size_t Waiting() const {
        int waiting = 0;
        if (::ioctl(FFd.Get(), FIONREAD, &waiting) != 0 || waiting <= 0)
            return 0;
        return static_cast<std::size_t>(waiting);
    }

    // A read never blocks (data is known to be waiting), and one as large as the buffer takes
    // whatever arrived since the count was asked for in the same call.
    std::size_t Take(std::size_t atMost) {
        const std::size_t want = std::min(TStreamCapture::kBufferSize, atMost);
        ssize_t got;
        do
            got = ::read(FFd.Get(), FCapture.Buffer(), want);
        while (got < 0 && errno == EINTR);
        if (got <= 0)
            return 0;
        FCapture.Keep(static_cast<std::size_t>(got));
        return static_cast<std::size_t>(got);
    }

private:
    UniqueFd FFd;
    TStreamCapture &FCapture;
    bool FAtEnd = false;
};

// poll() over `fds`; with an event wait set, the wait itself is the window's (its events are
// handled while it lasts) and poll() only asks what is ready once it returns.
int PollOrWaitWithEvents(pollfd *fds, nfds_t count, int timeoutMs, const TEventWait &wait) {
    if (!wait)
        return ::poll(fds, count, timeoutMs);
    std::vector<std::intptr_t> handles;
    for (nfds_t i = 0; i < count; ++i)
        if (fds[i].fd >= 0)
            handles.push_back(fds[i].fd);
    wait(handles, timeoutMs);
    return ::poll(fds, count, 0);
}

// Waits up to one slice for the child's end or for output, whichever comes first.
class TChildWatch {
public:
    TChildWatch(TChild &child, TEventWait wait) : FChild(child), FWait(std::move(wait)) {
        if (UsePidfd())
            FPidFd.Reset(static_cast<int>(::syscall(SYS_pidfd_open, child.Pid(), 0)));
    }

    // True when the child has ended. `stopFd` (-1 for none) ends the wait early when it can be
    // read: the caller has asked the run to stop.
    bool Wait(TPipeEnd &output, TPipeEnd &error, int timeoutMs, int stopFd) {
        if (FPidFd.Valid())
            return WaitOnPidfd(output, error, timeoutMs, stopFd);
        return WaitByPolling(output, error, timeoutMs, stopFd);
    }

private:
    bool WaitOnPidfd(TPipeEnd &output, TPipeEnd &error, int timeoutMs, int stopFd) {
        pollfd fds[4] = {{FPidFd.Get(), POLLIN, 0},
                         {output.PollFd(), POLLIN, 0},
                         {error.PollFd(), POLLIN, 0},
                         {stopFd, POLLIN, 0}};
        const int r = PollOrWaitWithEvents(fds, stopFd >= 0 ? 4 : 3, timeoutMs, FWait);
        if (r < 0) {
            if (errno == EINTR)
                return false;
            // The pidfd can no longer be waited on: go on watching the child the other way.
            FPidFd.Reset();
            return FChild.TryReap();
        }
        output.NoteEvents(fds[1].revents);
        error.NoteEvents(fds[2].revents);
        return fds[0].revents != 0;
    }

    bool WaitByPolling(TPipeEnd &output, TPipeEnd &error, int timeoutMs, int stopFd) {
        using Clock = std::chrono::steady_clock;
        const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (FChild.TryReap())
                return true;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now())
                    .count();
            if (left <= 0)
                return false;
            pollfd fds[3] = {
                {output.PollFd(), POLLIN, 0}, {error.PollFd(), POLLIN, 0}, {stopFd, POLLIN, 0}};
            const int r = PollOrWaitWithEvents(
                fds, stopFd >= 0 ? 3 : 2, static_cast<int>(std::min<long long>(left, kPollStepMs)),
                FWait);
            if (r > 0) {
                output.NoteEvents(fds[0].revents);
                error.NoteEvents(fds[1].revents);
                if ((fds[0].revents | fds[1].revents | fds[2].revents) & POLLIN)
                    return FChild.TryReap();
            }
        }
    }

    TChild &FChild;
    TEventWait FWait;
    UniqueFd FPidFd;
};

// The child of a run on POSIX: SIGTERM to ask, SIGKILL to force, both to its process group and to
// everything else the run started, wherever it went.
class TPosixChildRun final : public TChildRun {
public:
    TPosixChildRun(const AnsiString &commandLine, const std::vector<AnsiString> &environment,
                   TStreamCapture &output, TStreamCapture &error)
        : TPosixChildRun(MakePipe(), MakePipe(), MakePipe(), commandLine, environment, output,
                         error) {}

    bool Wait(int timeoutMs, std::intptr_t stopHandle) override {
        return FWatch.Wait(FOutput, FError, timeoutMs, static_cast<int>(stopHandle));
    }
    std::size_t Waiting(TRunStream stream) override { return End(stream).Waiting(); }
    std::size_t Take(TRunStream stream, std::size_t atMost) override {
        return End(stream).Take(atMost);
    }
    void AskToEnd() override { FChild.SignalAll(SIGTERM); }
    void ForceEnd() override { FChild.SignalAll(SIGKILL); }
    void Finish(bool endedByItself) override {
        if (!endedByItself)
            FChild.SignalAll(SIGKILL);
        FChild.Reap();
    }
    TChildEnd Ended(std::uint32_t &code) const override { return FChild.Ended(code); }

private:
    TPosixChildRun(TPipe input, TPipe output, TPipe error, const AnsiString &commandLine,
                   const std::vector<AnsiString> &environment, TStreamCapture &outputCapture,
                   TStreamCapture &errorCapture)
        // Everything the run starts stays within the program's reach: the keeping of what runs
        // leave behind is in place, and the children from before are known, before the start.
        : FChildrenBefore((KeepRunDescendants(), ChildrenOfThisProcess())),
          FChild(StartChild(CurrentInterpreter(), commandLine, input.Read.Get(), output.Write.Get(),
                            error.Write.Get(), environment),
                 std::move(FChildrenBefore), FEntry),
          FOutput(std::move(output.Read), outputCapture),
          FError(std::move(error.Read), errorCapture), FWatch(FChild, DefaultEventWait()) {
        FEntry.SetPid(FChild.Pid());
        // The child has its own copies of the other ends now (closed here with the pipes). Ours
        // would keep the pipes open after it ended; and as nothing is ever written to its input,
        // closing that end at once gives a reader EOF instead of a wait that never ends.
    }

    TPipeEnd &End(TRunStream stream) { return stream == TRunStream::Output ? FOutput : FError; }

    TRunChildEntry FEntry;
    std::vector<TProcessId> FChildrenBefore;
    TChild FChild;
    TPipeEnd FOutput;
    TPipeEnd FError;
    TChildWatch FWatch;
};

} // namespace

void SetInterpreterPath(const AnsiString &path) {
    InterpreterPath() = path;
}

AnsiString CurrentInterpreter() {
    return InterpreterPath().empty() ? UserShell() : InterpreterPath();
}

TRunControl::TRunControl() {
    FStopHandle = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (FStopHandle < 0)
        RaiseOSError(errno);
}

TRunControl::~TRunControl() {
    ::close(static_cast<int>(FStopHandle));
}

void TRunControl::Stop() {
    FStopRequested = true;
    const std::uint64_t one = 1;
    // The counter only grows: a second Stop adds to what the first wrote, and nobody reads it.
    [[maybe_unused]] const ssize_t written =
        ::write(static_cast<int>(FStopHandle), &one, sizeof one);
}

void SetChildWatchUsesPidfd(bool use) {
    UsePidfd() = use;
}

std::unique_ptr<TChildRun> StartChildRun(const AnsiString &commandLine, const TRunControl *control,
                                         TStreamCapture &output, TStreamCapture &error, bool) {
    static const std::vector<AnsiString> none;
    return std::make_unique<TPosixChildRun>(commandLine, control ? control->Environment : none,
                                            output, error);
}
