// What a run starts, wherever it goes. The program is a child subreaper: a process whose parent
// ends comes to the program rather than to init, so that a cancelled run can still end all it
// started (a program that moved to a session of its own included), and the program reaps such
// processes when they end. A run's own child is left to its run, which reaps it itself.
#pragma once

#include <sys/types.h>

#include <vector>

// Makes this process the keeper of what its runs leave behind, and installs the reaping of
// those processes (a SIGCHLD handler, unless the program ignores SIGCHLD). Done once.
void KeepRunDescendants();

// A run's child, known to the reaping of orphans from before it can end until its run has
// reaped it. Create one before the child is started and give it the child's number at once.
class TRunChildEntry {
public:
    TRunChildEntry();
    ~TRunChildEntry();
    TRunChildEntry(const TRunChildEntry &) = delete;
    TRunChildEntry &operator=(const TRunChildEntry &) = delete;

    void SetPid(pid_t pid);
    // The run has reaped its child: the entry goes, and orphans waiting behind it are reaped.
    void Release();

private:
    int FSlot = -1;
    bool FStarting = true;
};

// Reaps every ended process that came to this one from a run and is no run's own child.
// Async-signal-safe.
void ReapOrphans();

// A process as it was seen: its number and when it started (clock ticks after boot), which
// together name it even after the number has passed to another process.
struct TProcessId {
    pid_t Pid = 0;
    unsigned long long Start = 0;
    bool operator==(const TProcessId &) const = default;
};

// When a process started, in clock ticks after boot; 0 when it is gone.
unsigned long long ProcessStartTime(pid_t pid);

// The children of this process now. A run takes them before it starts its child: a child of
// this process found later beside them came from a run going on.
std::vector<TProcessId> ChildrenOfThisProcess();

// Sends `sig` to every process of the run whose child is `child`: the processes below the child,
// whatever their group or session, and those children of this process that were not among
// `childrenBefore` (they came to it since the run started: left by a process of the run that
// ended), with everything below them. Not the child itself, nor other runs' children.
void SignalRunDescendants(pid_t child, const std::vector<TProcessId> &childrenBefore, int sig);
