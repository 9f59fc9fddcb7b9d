// The processes a run started: kept by the program as their subreaper, found through the
// process table (/proc), signalled through pidfds so that a number given to a new process
// meanwhile is never hit, and reaped when they end.
#include "Descendants.h"

#include "rtl/posix/UniqueFd.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif
#ifndef SYS_pidfd_send_signal
#define SYS_pidfd_send_signal 424
#endif

namespace {

// Runs nest (one may start inside another's wait); more than this many at once is not expected.
// The entries are read by the SIGCHLD handler, so they are lock-free atomics.
constexpr int kMaxRunChildren = 64;
std::atomic<pid_t> RunChildren[kMaxRunChildren];
// Children being started (not yet entered) and children that found no free entry: while there
// are any, no orphan is reaped, since a run's child could be taken for one.
std::atomic<int> Unknown{0};

bool IsRunChild(pid_t pid) {
    for (const std::atomic<pid_t> &entry : RunChildren)
        if (entry.load() == pid)
            return true;
    return false;
}

void OnChildEnded(int) {
    const int savedErrno = errno;
    ReapOrphans();
    errno = savedErrno;
}

struct TProcess {
    pid_t Pid;
    pid_t Parent;
    unsigned long long Start;
};

// Parent and start time from /proc/PID/stat; false when the process is gone.
bool ReadStat(pid_t pid, pid_t &parent, unsigned long long &start) {
    const std::string path = "/proc/" + std::to_string(pid) + "/stat";
    UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!fd.Valid())
        return false;
    char buffer[1024];
    const ssize_t n = ::read(fd.Get(), buffer, sizeof buffer - 1);
    if (n <= 0)
        return false;
    buffer[n] = '\0';
    // The command name in parentheses may hold blanks and parentheses: the fields start after
    // the last ')'. Then: state (3), parent (4), ..., start time (22).
    const char *p = std::strrchr(buffer, ')');
    if (!p)
        return false;
    ++p;
    for (int field = 3; field <= 22; ++field) {
        while (*p == ' ')
            ++p;
        if (!*p)
            return false;
        char *end = nullptr;
        if (field == 4)
            parent = static_cast<pid_t>(std::strtol(p, &end, 10));
        else if (field == 22)
            start = std::strtoull(p, &end, 10);
        while (*p && *p != ' ')
            ++p;
    }
    return true;
}

std::vector<TProcess> ProcessTable() {
    std::vector<TProcess> table;
    DIR *dir = ::opendir("/proc");
    if (!dir)
        return table;
    while (const dirent *entry = ::readdir(dir)) {
        char *end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0')
            continue;
        TProcess p{static_cast<pid_t>(pid), 0, 0};
        if (ReadStat(p.Pid, p.Parent, p.Start))
            table.push_back(p);
    }
    ::closedir(dir);
    return table;
}

// Signals the process if it is still the one that was seen (its start time unchanged), holding
// it by a pidfd meanwhile, so that its number cannot pass to another process in between.
void SignalIfSame(const TProcess &p, int sig) {
    UniqueFd pidfd(static_cast<int>(::syscall(SYS_pidfd_open, p.Pid, 0)));
    if (!pidfd.Valid() && errno != ENOSYS)
        return; // gone
    if (ProcessStartTime(p.Pid) != p.Start)
        return;
    if (pidfd.Valid())
        ::syscall(SYS_pidfd_send_signal, pidfd.Get(), sig, nullptr, 0);
    else
        ::kill(p.Pid, sig);
}

} // namespace

void KeepRunDescendants() {
    static std::once_flag once;
    std::call_once(once, [] {
        ::prctl(PR_SET_CHILD_SUBREAPER, 1);
        struct sigaction current {};
        if (::sigaction(SIGCHLD, nullptr, &current) != 0 || current.sa_handler != SIG_DFL ||
            (current.sa_flags & SA_SIGINFO))
            return; // the program handles or ignores SIGCHLD itself
        struct sigaction action {};
        action.sa_handler = OnChildEnded;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
        ::sigaction(SIGCHLD, &action, nullptr);
    });
}

TRunChildEntry::TRunChildEntry() {
    ++Unknown;
}

TRunChildEntry::~TRunChildEntry() {
    Release();
}

void TRunChildEntry::SetPid(pid_t pid) {
    for (int i = 0; i < kMaxRunChildren; ++i) {
        pid_t free = 0;
        if (RunChildren[i].compare_exchange_strong(free, pid)) {
            FSlot = i;
            break;
        }
    }
    // Entered (or for ever unknown, when no entry was free): no longer being started.
    if (FSlot >= 0) {
        FStarting = false;
        --Unknown;
    }
}

void TRunChildEntry::Release() {
    if (FSlot >= 0) {
        RunChildren[FSlot].store(0);
        FSlot = -1;
    } else if (FStarting) {
        FStarting = false;
        --Unknown;
    } else {
        return;
    }
    ReapOrphans();
}

void ReapOrphans() {
    for (;;) {
        siginfo_t info;
        info.si_pid = 0;
        if (::waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0 || info.si_pid == 0)
            return;
        // Looked at after the ended process was found: a run's child found ended was being
        // started (Unknown) or has its entry by now.
        if (Unknown.load() > 0 || IsRunChild(info.si_pid))
            return; // its run reaps it, and then looks again
        ::waitpid(info.si_pid, nullptr, WNOHANG);
    }
}

unsigned long long ProcessStartTime(pid_t pid) {
    pid_t parent = 0;
    unsigned long long start = 0;
    return ReadStat(pid, parent, start) ? start : 0;
}

std::vector<TProcessId> ChildrenOfThisProcess() {
    std::vector<TProcessId> children;
    // Each thread's own list (a child belongs to the thread that started it); without these
    // lists in the kernel, the whole process table.
    bool listed = false;
    if (DIR *tasks = ::opendir("/proc/self/task")) {
        while (const dirent *task = ::readdir(tasks)) {
            if (task->d_name[0] == '.')
                continue;
            const std::string path = std::string("/proc/self/task/") + task->d_name + "/children";
            UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
            if (!fd.Valid())
                continue;
            listed = true;
            std::string text;
            char buffer[4096];
            ssize_t n;
            while ((n = ::read(fd.Get(), buffer, sizeof buffer)) > 0)
                text.append(buffer, static_cast<std::size_t>(n));
            const char *p = text.c_str();
            char *end = nullptr;
            for (long pid; (pid = std::strtol(p, &end, 10)) > 0; p = end)
                if (const unsigned long long start = ProcessStartTime(static_cast<pid_t>(pid)))
                    children.push_back({static_cast<pid_t>(pid), start});
        }
        ::closedir(tasks);
    }
    if (!listed) {
        const pid_t self = ::getpid();
        for (const TProcess &p : ProcessTable())
            if (p.Parent == self)
                children.push_back({p.Pid, p.Start});
    }
    return children;
}

void SignalRunDescendants(pid_t child, const std::vector<TProcessId> &childrenBefore, int sig) {
    const std::vector<TProcess> table = ProcessTable();
    const pid_t self = ::getpid();
    std::unordered_multimap<pid_t, const TProcess *> byParent;
    for (const TProcess &p : table)
        byParent.emplace(p.Parent, &p);
    std::vector<const TProcess *> pending;
    auto below = [&](pid_t parent) {
        auto [from, to] = byParent.equal_range(parent);
        for (auto it = from; it != to; ++it)
            pending.push_back(it->second);
    };
    below(child);
    auto [from, to] = byParent.equal_range(self);
    for (auto it = from; it != to; ++it) {
        const TProcess *p = it->second;
        const TProcessId id{p->Pid, p->Start};
        if (p->Pid != child && !IsRunChild(p->Pid) &&
            std::find(childrenBefore.begin(), childrenBefore.end(), id) == childrenBefore.end())
            pending.push_back(p);
    }
    std::unordered_set<pid_t> seen;
    while (!pending.empty()) {
        const TProcess *p = pending.back();
        pending.pop_back();
        if (!seen.insert(p->Pid).second)
            continue;
        SignalIfSame(*p, sig);
        below(p->Pid);
    }
}
