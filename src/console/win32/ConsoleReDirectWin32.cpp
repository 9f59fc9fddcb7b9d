// The runner on Windows: CreateProcessA on three anonymous pipes, the child in a job object so
// that it can be ended with everything it started, a reader thread per output pipe that drains
// it as data arrives, and a wait that wakes for the child's end, for the window's messages, for
// a stop asked by the caller and, when the output is handed over live, for its arrival.
#include "console/ConsoleReDirect.h"

#include "console/ConsoleReDirectText.h"
#include "rtl/SysUtils.h"
#include "rtl/win32/UniqueHandle.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <exception>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

// Longest time between two looks at what the readers took in; the wait returns at once for a
// message of the window or the child's end.
constexpr DWORD kWaitSliceMs = 500;
// How long a cancelled run waits for its child to go before it gives up on it.
constexpr DWORD kEndWaitMs = 5000;

[[noreturn]] void RaiseOSError(DWORD code) {
    throw EOSError(code, SysErrorMessage(code));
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

// The output of both streams of a live run in the order the readers took it in, for the run to
// hand over: the readers add to it under its lock and signal its event.
class TArrivals {
public:
    TArrivals() {
        FEvent.Reset(::CreateEventW(nullptr, FALSE, FALSE, nullptr));
        if (!FEvent.Valid())
            RaiseLastOSError();
    }
    HANDLE Event() const { return FEvent.Get(); }
    std::mutex &Lock() { return FLock; }
    // Under Lock(): `text` (emptied) follows what has arrived, as a piece of `stream`.
    void Add(TRunStream stream, AnsiString &text) {
        if (text.empty())
            return;
        if (!FPieces.empty() && FPieces.back().first == stream)
            FPieces.back().second += text;
        else
            FPieces.emplace_back(stream, std::move(text));
        text.clear();
        ::SetEvent(FEvent.Get());
    }
    // Everything that has arrived, the first first.
    std::vector<std::pair<TRunStream, AnsiString>> Take() {
        const std::lock_guard<std::mutex> lock(FLock);
        return std::exchange(FPieces, {});
    }

private:
    UniqueHandle FEvent;
    std::mutex FLock;
    std::vector<std::pair<TRunStream, AnsiString>> FPieces;
};

// Drains one pipe on a thread of its own, as fast as the child writes, so that the child never
// waits on a full pipe; what it has kept (the run's limit applied) waits here until the run takes
// it, on its own thread. The run is not woken for each piece: with the pipe drained here, nothing
// is gained by taking output earlier, and a child writing line by line would otherwise wake it
// for every line.
// A live run's readers add each read to the arrivals at once, as their own stream's piece.
class TPipeReader {
public:
    TPipeReader(HANDLE pipe, std::uint64_t &leftOut, TOutputBudget &budget,
                TArrivals *arrivals = nullptr, TRunStream stream = TRunStream::Output)
        : FPipe(pipe), FCapture({FPending, leftOut}, budget), FArrivals(arrivals), FStream(stream) {
        FThread.Reset(::CreateThread(nullptr, 0, &ThreadMain, this, 0, nullptr));
        if (!FThread.Valid())
            RaiseLastOSError();
    }
    ~TPipeReader() { Stop(); }
    TPipeReader(const TPipeReader &) = delete;
    TPipeReader &operator=(const TPipeReader &) = delete;

    // Appends what has been kept so far to `text`.
    void TakeInto(AnsiString &text) {
        const std::lock_guard<std::mutex> lock(FLock);
        text += FPending;
        FPending.clear();
    }

    // What the pipe holds at this look, read whole, once the thread has stopped; what a
    // background program writes afterwards is not waited for.
    void TakeWaiting(AnsiString &text) {
        DWORD waiting = 0;
        if (::PeekNamedPipe(FPipe, nullptr, 0, nullptr, &waiting, nullptr)) {
            while (waiting > 0) {
                DWORD got = 0;
                const DWORD want = std::min<DWORD>(waiting, TStreamCapture::kBufferSize);
                if (!::ReadFile(FPipe, FCapture.Buffer(), want, &got, nullptr) || got == 0)
                    break;
                FCapture.Keep(got);
                waiting -= got;
            }
        }
        TakeInto(text);
    }

    // Ends the thread; a read it waits in is cancelled. Whatever the pipe still holds stays
    // there, for TakeWaiting.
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
            const std::lock_guard<std::mutex> lock(FArrivals ? FArrivals->Lock() : FLock);
            FCapture.Keep(got);
            if (FArrivals)
                FArrivals->Add(FStream, FPending);
        }
    }

    HANDLE FPipe;
    std::mutex FLock;
    AnsiString FPending;
    TStreamCapture FCapture;
    TArrivals *FArrivals;
    TRunStream FStream;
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

void RunChild(const AnsiString &commandLine, TStreamTarget output, TStreamTarget error,
              TOutputBudget &budget, const TMessagePump &pump, TRunControl *control) {
    TPipe outputPipe = MakePipe(false);
    TPipe inputPipe = MakePipe(true);
    TPipe errorPipe = MakePipe(false);

    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.wShowWindow = SW_MINIMIZE;
    startup.hStdInput = inputPipe.Read.Get();
    startup.hStdOutput = outputPipe.Write.Get();
    startup.hStdError = errorPipe.Write.Get();

    // The child starts suspended, so that it is in the job before it can start anything. A
    // program named by the caller is started by its full path: without it the system looks for
    // the line's first word in the current folder and the program's own before the system folder.
    AnsiString line = commandLine;
    const char *program = control && !control->Program.empty() ? control->Program.c_str() : nullptr;
    PROCESS_INFORMATION started{};
    if (!::CreateProcessA(program, line.data(), nullptr, nullptr, TRUE,
                          NORMAL_PRIORITY_CLASS | CREATE_SUSPENDED, nullptr, nullptr, &startup,
                          &started))
        RaiseLastOSError();
    const UniqueHandle process(started.hProcess);
    UniqueHandle thread(started.hThread);
    TChildJob job;
    job.Adopt(process.Get());
    if (::ResumeThread(thread.Get()) == static_cast<DWORD>(-1))
        RaiseLastOSError();
    thread.Reset();

    // The child has its own copies now. Ours are closed at once: a run started from this run's
    // message pump must not hand them on to its child; and as nothing is ever written to the
    // child's input, closing that pipe's end at once gives a reader end-of-file instead of a
    // wait that never ends.
    outputPipe.Write.Reset();
    errorPipe.Write.Reset();
    inputPipe.Read.Reset();
    inputPipe.Write.Reset();

    // Live, the readers keep what they take in the order it arrives, and the run wakes for it.
    const bool live = control && control->OnOutput;
    std::unique_ptr<TArrivals> arrivals = live ? std::make_unique<TArrivals>() : nullptr;
    const TLiveOutput *sink = live ? &control->OnOutput : nullptr;
    TLiveStream outputLive(TRunStream::Output, sink);
    TLiveStream errorLive(TRunStream::Error, sink);
    const auto handOver = [&] {
        for (auto &[stream, text] : arrivals->Take())
            (stream == TRunStream::Output ? outputLive : errorLive).Deliver(text);
    };
    TPipeReader outputReader(outputPipe.Read.Get(), output.LeftOut, budget, arrivals.get(),
                             TRunStream::Output);
    TPipeReader errorReader(errorPipe.Read.Get(), error.LeftOut, budget, arrivals.get(),
                            TRunStream::Error);

    const HANDLE child = process.Get();
    bool cancelled = false;
    ULONGLONG cancelledAt = 0;
    for (;;) {
        // The window's messages are served at once, not at the end of a slice; so are a stop
        // (until it is acted on) and, live, the arrival of output.
        HANDLE objects[3] = {child};
        DWORD count = 1;
        if (control && !cancelled)
            objects[count++] = reinterpret_cast<HANDLE>(control->StopHandle());
        if (arrivals)
            objects[count++] = arrivals->Event();
        if (::MsgWaitForMultipleObjects(count, objects, FALSE, kWaitSliceMs, QS_ALLINPUT) ==
            WAIT_FAILED)
            RaiseLastOSError();
        // The end of the child decides, not the end of its pipes: a background program it
        // started may hold them open long after it has gone.
        const bool ended = ::WaitForSingleObject(child, 0) == WAIT_OBJECT_0;
        if (ended) {
            // Whatever the child wrote is in the readers or still in the pipes now.
            outputReader.Stop();
            errorReader.Stop();
        }
        if (live) {
            // What the readers took comes first, then what the pipes still hold at the end.
            if (pump)
                pump();
            handOver();
            if (ended) {
                AnsiString rest;
                outputReader.TakeWaiting(rest);
                outputLive.Deliver(rest);
                if (pump)
                    pump();
                errorReader.TakeWaiting(rest);
                errorLive.Deliver(rest);
            }
        } else {
            if (pump)
                pump();
            if (ended)
                outputReader.TakeWaiting(output.Text);
            else
                outputReader.TakeInto(output.Text);
            if (pump)
                pump();
            if (ended)
                errorReader.TakeWaiting(error.Text);
            else
                errorReader.TakeInto(error.Text);
        }
        // A reader that failed ends the run (and, through the job, the child) with its error.
        outputReader.RaiseFailure();
        errorReader.RaiseFailure();
        if (ended)
            break;
        // The program is ending, or the caller stopped the run: a child that would go on is
        // ended with everything it started, so that neither a close nor a stop waits for it.
        // Again at every look, as a program the child was just starting may have joined the job
        // after the first end; and the run gives up on a child that does not go within a few
        // seconds.
        if (cancelled || RunCancelled() || (control && control->StopRequested())) {
            if (!cancelled) {
                cancelled = true;
                cancelledAt = ::GetTickCount64();
            }
            job.EndAll();
            if (::GetTickCount64() - cancelledAt > kEndWaitMs)
                break;
        }
    }
    outputLive.Finish();
    errorLive.Finish();
    if (!cancelled)
        job.LetLive();
}
