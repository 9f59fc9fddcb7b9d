// The runner on Windows: CreateProcessA on three anonymous pipes, the child in a job object so
// that it can be ended with everything it started, a reader thread per output pipe that drains
// it as data arrives, and a wait that wakes for the child's end, for the window's messages, for
// a stop asked by the caller and, when the output is handed over live, for its arrival. The run
// itself is the portable loop's (RunLoop.cpp).
#include "console/ChildRun.h"

#include "rtl/SysUtils.h"
#include "rtl/win32/UniqueHandle.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// How long a run left before its child ended waits for the child to go once it was ended.
constexpr DWORD kEndWaitMs = 5000;

[[noreturn]] void RaiseOSError(DWORD code) {
    throw EOSError(code, SysErrorMessage(code));
}

// The program's environment with `additions` put in, as CreateProcessA takes one: each
// "NAME=value" ended by a zero byte, and one more zero byte at the end. Names are compared
// without regard to case, as the system does.
std::string EnvironmentBlock(const std::vector<AnsiString> &additions) {
    std::vector<std::string_view> current;
    char *const strings = ::GetEnvironmentStringsA();
    for (const char *e = strings; e && *e; e += std::strlen(e) + 1)
        current.emplace_back(e);
    std::string block;
    for (const AnsiString &entry : ChildEnvironment(current, additions, true)) {
        block += entry;
        block += '\0';
    }
    if (strings)
        ::FreeEnvironmentStringsA(strings);
    block += '\0';
    return block;
}

[[noreturn]] void RaiseLastOSError() {
    RaiseOSError(::GetLastError());
}

struct TPipe {
    UniqueHandle Read;
    UniqueHandle Write;
};

// A new anonymous pipe whose end for the child (`childReads`: the read end) is replaced by an
// inheritable copy of itself; the runner's end stays non-inheritable, so that no child ever
// holds it.
TPipe MakePipe(bool childReads) {
    TPipe pipe;
    if (!::CreatePipe(pipe.Read.Receive(), pipe.Write.Receive(), nullptr, 0))
        RaiseLastOSError();
    UniqueHandle &childEnd = childReads ? pipe.Read : pipe.Write;
    const HANDLE self = ::GetCurrentProcess();
    HANDLE copy = nullptr;
    // The source is closed by this call whatever it answers, so it is given up first.
    if (!::DuplicateHandle(self, childEnd.Release(), self, &copy, 0, TRUE,
                           DUPLICATE_CLOSE_SOURCE | DUPLICATE_SAME_ACCESS))
        RaiseLastOSError();
    childEnd.Reset(copy);
    return pipe;
}

// Drains one pipe on a thread of its own, as fast as the child writes, so that the child never
// waits on a full pipe (a pipe cannot be waited on beside a process and the window's messages);
// what it has kept (the run's limit applied) waits here until the run takes it, on its own
// thread. The run is not woken for each piece, except live (`arrived`): with the pipe drained
// here, nothing is gained by taking output earlier, and a child writing line by line would
// otherwise wake it for every line.
class TPipeReader {
public:
    TPipeReader(HANDLE pipe, TStreamCapture &target, HANDLE arrived)
        : FPipe(pipe), FTarget(target), FCapture({FPending, target.LeftOut()}, target.Budget()),
          FArrived(arrived) {
        FThread.Reset(::CreateThread(nullptr, 0, &ThreadMain, this, 0, nullptr));
        if (!FThread.Valid())
            RaiseLastOSError();
    }
    ~TPipeReader() { Stop(); }
    TPipeReader(const TPipeReader &) = delete;
    TPipeReader &operator=(const TPipeReader &) = delete;

    // What the thread has kept and, once it has stopped, what the pipe holds at this look; what
    // a background program writes afterwards is not waited for.
    std::size_t Waiting() {
        std::size_t waiting;
        {
            const std::lock_guard<std::mutex> lock(FLock);
            waiting = FPending.size();
        }
        DWORD inPipe = 0;
        if (!FThread.Valid() && ::PeekNamedPipe(FPipe, nullptr, 0, nullptr, &inPipe, nullptr))
            waiting += inPipe;
        return waiting;
    }

    // What the thread has kept, whole; once it has stopped and kept nothing more, one read of
    // up to `atMost` bytes of what the pipe holds.
    std::size_t Take(std::size_t atMost) {
        const std::lock_guard<std::mutex> lock(FLock);
        if (FPending.empty() && !FThread.Valid()) {
            DWORD waiting = 0, got = 0;
            if (!::PeekNamedPipe(FPipe, nullptr, 0, nullptr, &waiting, nullptr) || waiting == 0)
                return 0;
            const DWORD want = static_cast<DWORD>((std::min)(
                {static_cast<std::size_t>(waiting), TStreamCapture::kBufferSize, atMost}));
            if (!::ReadFile(FPipe, FCapture.Buffer(), want, &got, nullptr) || got == 0)
                return 0;
            FCapture.Keep(got);
            FTarget.Text() += FPending;
            FPending.clear();
            return got;
        }
        const std::size_t taken = FPending.size();
        FTarget.Text() += FPending;
        FPending.clear();
        return taken;
    }

    // Ends the thread; a read it waits in is cancelled. Whatever the pipe still holds stays
    // there, for Take.
    void Stop() {
        if (!FThread.Valid())
            return;
        FStop = true;
        // The thread may be just about to start a read when the first cancel comes; the next
        // one reaches it there.
        do
            ::CancelSynchronousIo(FThread.Get());
        while (::WaitForSingleObject(FThread.Get(), 1) == WAIT_TIMEOUT);
        FThread.Reset();
    }

    // Raises what ended the reader's thread early, on the run's thread: nothing may leave a
    // thread's function (that ends the program), so the thread keeps it for the run. A 32-bit
    // program can run out of address space while keeping a large output.
    void RaiseFailure() {
        std::exception_ptr failure;
        {
            const std::lock_guard<std::mutex> lock(FLock);
            failure = FFailure;
        }
        if (failure)
            std::rethrow_exception(failure);
    }

private:
    static DWORD WINAPI ThreadMain(void *self) {
        auto *reader = static_cast<TPipeReader *>(self);
        try {
            reader->Run();
        } catch (...) {
            const std::lock_guard<std::mutex> lock(reader->FLock);
            reader->FFailure = std::current_exception();
        }
        // The run wakes for the failure at its next look; the pipe stays open, so the child is
        // ended with the run instead of writing into a pipe nobody reads.
        return 0;
    }

    void Run() {
        while (!FStop) {
            DWORD got = 0;
            // Fails once every writer has gone (the child and what it started) or when the
            // read is cancelled. The buffer is the thread's alone until it stops.
            if (!::ReadFile(FPipe, FCapture.Buffer(), TStreamCapture::kBufferSize, &got, nullptr))
                break;
            if (got == 0)
                continue;
            const std::lock_guard<std::mutex> lock(FLock);
            FCapture.Keep(got);
            if (FArrived && !FPending.empty())
                ::SetEvent(FArrived);
        }
    }

    HANDLE FPipe;
    TStreamCapture &FTarget;
    std::mutex FLock;
    AnsiString FPending; // under FLock
    TStreamCapture FCapture;
    HANDLE FArrived;
    UniqueHandle FThread;
    std::atomic<bool> FStop{false};
    std::exception_ptr FFailure; // under FLock
};

// The child and everything it starts, in a job object. A run that ends because the child has
// ended leaves alone what the child started in the background (as a shell does); a run that is
// cancelled, or left by an exception, ends them all. The job also ends them when this program
// goes away without a word (it is killed), as the system then closes the job's handle.
class TChildJob {
public:
    TChildJob() {
        FJob.Reset(::CreateJobObjectA(nullptr, nullptr));
        if (FJob.Valid())
            SetKillOnClose(true);
    }
    ~TChildJob() {
        // A run left before its child ended ends it with everything it started, and waits a
        // while for the child, so that nothing it held stays behind. Not for ever: a program
        // ended while it was still starting has been seen (under wine) never to go.
        if (!FLetLive && FProcess) {
            EndAll();
            ::WaitForSingleObject(FProcess, kEndWaitMs);
        }
    }
    TChildJob(const TChildJob &) = delete;
    TChildJob &operator=(const TChildJob &) = delete;

    // Puts the suspended child into the job before it can start anything. A system that gives
    // no job, or refuses this one (a program already in a job that allows none inside it), still
    // runs the child; only the child itself can then be ended.
    void Adopt(HANDLE process) {
        FProcess = process;
        if (FJob.Valid() && !::AssignProcessToJobObject(FJob.Get(), process))
            FJob.Reset();
    }

    // Ends the child and everything it started, at once.
    void EndAll() {
        if (FJob.Valid())
            ::TerminateJobObject(FJob.Get(), 1);
        else
            ::TerminateProcess(FProcess, 1);
    }

    // The child has ended by itself: what it left running in the background goes on.
    void LetLive() {
        if (FJob.Valid())
            SetKillOnClose(false);
        FLetLive = true;
    }

private:
    void SetKillOnClose(bool kill) {
        JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
        limits.BasicLimitInformation.LimitFlags = kill ? JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE : 0;
        ::SetInformationJobObject(FJob.Get(), JobObjectExtendedLimitInformation, &limits,
                                  sizeof limits);
    }

    UniqueHandle FJob;
    HANDLE FProcess = nullptr; // owned by the run
    bool FLetLive = false;
};

} // namespace

TRunControl::TRunControl() {
    const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!event)
        RaiseLastOSError();
    FStopHandle = reinterpret_cast<std::intptr_t>(event);
}

TRunControl::~TRunControl() {
    ::CloseHandle(reinterpret_cast<HANDLE>(FStopHandle));
}

void TRunControl::Stop() {
    FStopRequested = true;
    ::SetEvent(reinterpret_cast<HANDLE>(FStopHandle));
}

namespace {

// The child of a run on Windows, in its job. A job cannot be asked to end (no WM_CLOSE or
// Ctrl+Break reaches what it holds): asking is forcing, TerminateJobObject both times.
class TWin32ChildRun final : public TChildRun {
public:
    TWin32ChildRun(const AnsiString &commandLine, const TRunControl *control,
                   TStreamCapture &output, TStreamCapture &error, bool live)
        : FOutputPipe(MakePipe(false)), FErrorPipe(MakePipe(false)) {
        TPipe inputPipe = MakePipe(true);
        STARTUPINFOA startup{};
        startup.cb = sizeof startup;
        startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
        startup.wShowWindow = SW_MINIMIZE;
        startup.hStdInput = inputPipe.Read.Get();
        startup.hStdOutput = FOutputPipe.Write.Get();
        startup.hStdError = FErrorPipe.Write.Get();

        // The child starts suspended, so that it is in the job before it can start anything. A
        // program named by the caller is started by its full path: without it the system looks
        // for the line's first word in the current folder and the program's own before the
        // system folder.
        AnsiString line = commandLine;
        const char *program =
            control && !control->Program.empty() ? control->Program.c_str() : nullptr;
        // The program's own environment, or a copy with the caller's additions.
        std::string environment;
        if (control && !control->Environment.empty())
            environment = EnvironmentBlock(control->Environment);
        PROCESS_INFORMATION started{};
        if (!::CreateProcessA(program, line.data(), nullptr, nullptr, TRUE,
                              NORMAL_PRIORITY_CLASS | CREATE_SUSPENDED,
                              environment.empty() ? nullptr : environment.data(), nullptr, &startup,
                              &started))
            RaiseLastOSError();
        FProcess.Reset(started.hProcess);
        UniqueHandle thread(started.hThread);
        FJob = std::make_unique<TChildJob>();
        FJob->Adopt(FProcess.Get());
        if (::ResumeThread(thread.Get()) == static_cast<DWORD>(-1))
            RaiseLastOSError();

        // The child has its own copies now. Ours are closed at once: a run started from this
        // run's message pump must not hand them on to its child; and as nothing is ever written
        // to the child's input, closing that pipe's end at once gives a reader end-of-file
        // instead of a wait that never ends.
        FOutputPipe.Write.Reset();
        FErrorPipe.Write.Reset();

        if (live) {
            FArrived.Reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
            if (!FArrived.Valid())
                RaiseLastOSError();
        }
        FOutput = std::make_unique<TPipeReader>(FOutputPipe.Read.Get(), output, FArrived.Get());
        FError = std::make_unique<TPipeReader>(FErrorPipe.Read.Get(), error, FArrived.Get());
    }

    bool Wait(int timeoutMs, std::intptr_t stopHandle) override {
        // The window's messages wake the wait at once, not at the end of a slice; so do a stop
        // and, live, the arrival of output.
        HANDLE objects[3] = {FProcess.Get()};
        DWORD count = 1;
        if (stopHandle != -1)
            objects[count++] = reinterpret_cast<HANDLE>(stopHandle);
        if (FArrived.Valid())
            objects[count++] = FArrived.Get();
        if (::MsgWaitForMultipleObjects(count, objects, FALSE, static_cast<DWORD>(timeoutMs),
                                        QS_ALLINPUT) == WAIT_FAILED)
            RaiseLastOSError();
        const bool ended = ::WaitForSingleObject(FProcess.Get(), 0) == WAIT_OBJECT_0;
        if (ended) {
            // Whatever the child wrote is in the readers or still in the pipes now.
            FOutput->Stop();
            FError->Stop();
        }
        // A reader that failed ends the run (and, through the job, the child) with its error.
        FOutput->RaiseFailure();
        FError->RaiseFailure();
        return ended;
    }
    std::size_t Waiting(TRunStream stream) override { return Reader(stream).Waiting(); }
    std::size_t Take(TRunStream stream, std::size_t atMost) override {
        return Reader(stream).Take(atMost);
    }
    void AskToEnd() override { FJob->EndAll(); }
    void ForceEnd() override { FJob->EndAll(); }
    void Finish(bool endedByItself) override {
        if (endedByItself)
            FJob->LetLive();
    }
    // The exit code as the system keeps it: an exception status (0xC0000005) is one as well.
    // A child still there when the run gave it up has none yet.
    TChildEnd Ended(std::uint32_t &code) const override {
        DWORD exitCode = 0;
        if (::WaitForSingleObject(FProcess.Get(), 0) != WAIT_OBJECT_0 ||
            !::GetExitCodeProcess(FProcess.Get(), &exitCode))
            return TChildEnd::Unknown;
        code = exitCode;
        return TChildEnd::Exited;
    }

private:
    TPipeReader &Reader(TRunStream stream) {
        return stream == TRunStream::Output ? *FOutput : *FError;
    }

    // Destroyed from the last: the readers stop before the job ends what is left and before
    // the pipes they read close.
    TPipe FOutputPipe;
    TPipe FErrorPipe;
    UniqueHandle FProcess;
    UniqueHandle FArrived;
    std::unique_ptr<TChildJob> FJob;
    std::unique_ptr<TPipeReader> FOutput;
    std::unique_ptr<TPipeReader> FError;
};

} // namespace

std::unique_ptr<TChildRun> StartChildRun(const AnsiString &commandLine, const TRunControl *control,
                                         TStreamCapture &output, TStreamCapture &error, bool live) {
    return std::make_unique<TWin32ChildRun>(commandLine, control, output, error, live);
}
