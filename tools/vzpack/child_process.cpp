/*
 * Starts another program with a list of arguments and waits for it to end, collecting its output
 * on request and ending it at a timeout. findOnPath yields a path that runChild can start; on
 * Windows runChild joins the arguments through windowsCommandLine, elsewhere it hands them to
 * execv one by one. Both forms of runChild go the same way: make the pipes, start the program,
 * close the caller's copies of the write ends, drain the output while it runs, then take the exit
 * code. A failure to start comes back as text in `why`, with `started` left false.
 */
#include "tools/vzpack/child_process.h"

#include "platform/text_conversion.h"
#include "tools/vzpack/vzpack.h"

#include <cstdlib>
#include <thread>

#ifdef _WIN32
#include "platform/win_handles.h"

#include <windows.h>
#else
#include "platform/portable_handles.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vz::vzpack {

std::wstring windowsCommandLine(const std::wstring& program, const std::vector<std::wstring>& args) {
    auto quoted = [](const std::wstring& arg) {
        // Backslashes alone need no quoting, since they are literal unless a quote follows. An
        // empty argument must become "" or it would vanish from the line.
        if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
            return arg;
        }
        std::wstring out = L"\"";
        std::size_t backslashes = 0;
        for (const wchar_t c : arg) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            // Backslashes count only before a quote: there they are doubled, and the quote escaped.
            out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
            backslashes = 0;
            out.push_back(c);
        }
        out.append(backslashes * 2, L'\\');
        out.push_back(L'"');
        return out;
    };
    std::wstring line = quoted(program);
    for (const std::wstring& arg : args) {
        line += L" " + quoted(arg);
    }
    return line;
}

std::optional<std::filesystem::path> findOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return std::nullopt;
    }
#ifdef _WIN32
    const char separator = ';';
    const std::vector<std::string> names = {name + ".exe", name};
#else
    const char separator = ':';
    const std::vector<std::string> names = {name};
#endif
    const std::string folders(path);
    std::size_t start = 0;
    // The last folder sets start to size + 1, which ends the loop. A separator at the very end
    // leaves start equal to size, where substr still gives an empty folder, and that is skipped.
    while (start <= folders.size()) {
        std::size_t end = folders.find(separator, start);
        if (end == std::string::npos) {
            end = folders.size();
        }
        const std::string folder = folders.substr(start, end - start);
        start = end + 1;
        if (folder.empty()) {
            continue;
        }
        // Both names are tried in one folder before the next folder, so the order of PATH outranks
        // the .exe ending.
        for (const std::string& n : names) {
            const std::filesystem::path candidate = pathFromUtf8(folder) / pathFromUtf8(n);
            // With an error code, a folder that is missing or unreadable counts as no match
            // instead of throwing and ending the search.
            std::error_code ec;
            if (!std::filesystem::is_regular_file(candidate, ec)) {
                continue;
            }
#ifndef _WIN32
            if (::access(candidate.c_str(), X_OK) != 0) {
                continue;
            }
#endif
            return candidate;
        }
    }
    return std::nullopt;
}

#ifdef _WIN32

ChildOutcome runChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const ChildOptions& options) {
    ChildOutcome outcome;
    std::vector<std::wstring> wideArgs;
    for (const std::string& arg : args) {
        wideArgs.push_back(utf8ToWide(arg).value_or(std::wstring()));
    }
    // Not const, because CreateProcessW may write into the command line buffer it is given.
    std::wstring line = windowsCommandLine(program.wstring(), wideArgs);

    SECURITY_ATTRIBUTES inheritable{sizeof(inheritable), nullptr, TRUE};
    UniqueHandle readEnd;
    UniqueHandle writeEnd;
    STARTUPINFOW startup{};
    startup.cb = sizeof(startup);
    if (options.captureOutput) {
        if (!CreatePipe(readEnd.put(), writeEnd.put(), &inheritable, 0)) {
            outcome.why = "cannot make a pipe for its output";
            return outcome;
        }
        // The pipe was made with both ends inheritable; the child needs just the write end, so the
        // read end is taken out of inheritance.
        SetHandleInformation(readEnd.get(), HANDLE_FLAG_INHERIT, 0);
        // This flag makes the child take all three handles from `startup`, so its input has to be
        // passed on as well although only its output is captured.
        startup.dwFlags = STARTF_USESTDHANDLES;
        startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        startup.hStdOutput = writeEnd.get();
        startup.hStdError = writeEnd.get();
    }
    // A job holds the program and whatever it starts, so that a timeout ends them all.
    UniqueHandle job(CreateJobObjectW(nullptr, nullptr));
    PROCESS_INFORMATION info{};
    const std::wstring folder = options.workingDirectory.wstring();
    // The program starts suspended so that it joins the job before it runs its first instruction;
    // otherwise it could start others outside the job.
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, options.captureOutput ? TRUE : FALSE,
                        CREATE_SUSPENDED, nullptr, folder.empty() ? nullptr : folder.c_str(), &startup,
                        &info)) {
        outcome.why = "cannot start it (error " + std::to_string(GetLastError()) + ")";
        return outcome;
    }
    UniqueHandle process(info.hProcess);
    UniqueHandle thread(info.hThread);
    if (job) {
        AssignProcessToJobObject(job.get(), process.get());
    }
    ResumeThread(thread.get());
    outcome.started = true;
    // The caller's copy of the write end must go, or ReadFile would wait for more data after the
    // child has ended and the join below would not return.
    writeEnd.reset();

    // The output is drained on a thread of its own while this one waits: a full pipe would block
    // the child, and the wait could then last until the timeout. `outcome.output` belongs to that
    // thread until the join.
    std::thread reader;
    if (options.captureOutput) {
        reader = std::thread([&] {
            char buffer[4096];
            DWORD got = 0;
            while (ReadFile(readEnd.get(), buffer, sizeof(buffer), &got, nullptr) && got > 0) {
                outcome.output.append(buffer, got);
            }
        });
    }
    const DWORD wait = options.timeout.count() > 0 ? static_cast<DWORD>(options.timeout.count()) : INFINITE;
    if (WaitForSingleObject(process.get(), wait) == WAIT_TIMEOUT) {
        outcome.timedOut = true;
        if (job) {
            TerminateJobObject(job.get(), 1);
        } else {
            TerminateProcess(process.get(), 1);
        }
        // Termination is only begun by the call above; this gives it up to ten seconds to finish
        // before the exit code is read.
        WaitForSingleObject(process.get(), 10000);
    }
    if (reader.joinable()) {
        // Programs the child started may hold the pipe open: they were ended with the job.
        reader.join();
    }
    DWORD code = 0;
    GetExitCodeProcess(process.get(), &code);
    outcome.exitCode = static_cast<int>(code);
    return outcome;
}

#else

namespace {

// SIGINT and SIGQUIT from the terminal reach the program too; the packer waits for its end
// rather than ending first and leaving its temporary files behind (as system() does).
class IgnoredTerminalSignals {
public:
    IgnoredTerminalSignals() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        sigaction(SIGINT, &ignore, &interrupt_);
        sigaction(SIGQUIT, &ignore, &quit_);
    }
    // Runs on each way out of runChild after the fork, so the caller gets its own handlers back
    // even when the start failed.
    ~IgnoredTerminalSignals() {
        sigaction(SIGINT, &interrupt_, nullptr);
        sigaction(SIGQUIT, &quit_, nullptr);
    }
    IgnoredTerminalSignals(const IgnoredTerminalSignals&) = delete;
    IgnoredTerminalSignals& operator=(const IgnoredTerminalSignals&) = delete;

    const struct sigaction& interrupt() const { return interrupt_; }
    const struct sigaction& quit() const { return quit_; }

private:
    struct sigaction interrupt_ {};
    struct sigaction quit_ {};
};

// Both ends close on exec. For the error pipe that is the signal of success: exec closes the last
// write end and the parent reads end of file. The copies dup2 makes do not carry the flag, so the
// program keeps its output.
bool makePipe(UniqueFd& readEnd, UniqueFd& writeEnd) {
    int fds[2] = {-1, -1};
    if (::pipe(fds) != 0) {
        return false;
    }
    readEnd.reset(fds[0]);
    writeEnd.reset(fds[1]);
    ::fcntl(fds[0], F_SETFD, FD_CLOEXEC);
    ::fcntl(fds[1], F_SETFD, FD_CLOEXEC);
    return true;
}

// A program killed by SIGKILL, signal 9, gives 137; a status that is neither an exit nor a signal
// gives -1.
int exitCodeOf(int status) {
    if (WIFEXITED(status)) {
        return WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        return 128 + WTERMSIG(status);
    }
    return -1;
}

} // namespace

ChildOutcome runChild(const std::filesystem::path& program, const std::vector<std::string>& args,
                      const ChildOptions& options) {
    ChildOutcome outcome;
    std::vector<std::string> argv = {program.string()};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> pointers;
    // Pointers are taken after argv is complete, since growing it could move the strings. This and
    // `folder` are prepared before the fork because the child must not allocate memory.
    for (std::string& a : argv) {
        pointers.push_back(a.data());
    }
    pointers.push_back(nullptr);
    const std::string folder = options.workingDirectory.string();
    const bool bounded = options.timeout.count() > 0;

    UniqueFd outRead, outWrite, errorRead, errorWrite;
    if ((options.captureOutput && !makePipe(outRead, outWrite)) || !makePipe(errorRead, errorWrite)) {
        outcome.why = "cannot make a pipe";
        return outcome;
    }
    // Must stand before the fork, so that no interrupt falls between the start and the ignoring.
    // The child inherits the ignoring, and exec would keep it, which is why the child first puts
    // the saved handlers back.
    IgnoredTerminalSignals ignored;
    const pid_t pid = ::fork();
    if (pid < 0) {
        outcome.why = std::string("cannot start it: ") + std::strerror(errno);
        return outcome;
    }
    if (pid == 0) {
        // The child: only async-signal-safe calls until exec. The terminal's signals reach it
        // as they would reach any program the user started.
        sigaction(SIGINT, &ignored.interrupt(), nullptr);
        sigaction(SIGQUIT, &ignored.quit(), nullptr);
        int error = 0;
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) {
            error = errno;
        } else {
            if (options.captureOutput) {
                ::dup2(outWrite.get(), 1);
                ::dup2(outWrite.get(), 2);
            }
            ::execv(program.c_str(), pointers.data());
            error = errno;
        }
        // The exec failed: the parent learns why through the pipe that exec would have closed.
        [[maybe_unused]] const ssize_t written = ::write(errorWrite.get(), &error, sizeof(error));
        ::_exit(127);
    }
    // While the parent held these write ends, neither the read of the error pipe nor that of the
    // output would reach end of file.
    outWrite.reset();
    errorWrite.reset();
    int error = 0;
    ssize_t got = 0;
    // Blocks until the child has either reached its program (0 bytes) or sent the errno of a
    // failed chdir or execv.
    do {
        got = ::read(errorRead.get(), &error, sizeof(error));
    } while (got < 0 && errno == EINTR);
    // A whole int means the program did not start. The child has left or is leaving with 127, and
    // waitpid collects it so that no zombie stays.
    if (got == static_cast<ssize_t>(sizeof(error))) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        outcome.why = std::string(folder.empty() || error == ENOENT ? "cannot start it: "
                                                                    : "cannot start it in " + folder + ": ") +
                      std::strerror(error);
        return outcome;
    }
    outcome.started = true;

    const auto deadline = std::chrono::steady_clock::now() + options.timeout;
    // The result is in poll's terms: -1 waits without limit, 0 means the time is up. Less than a
    // whole millisecond left is cut to 0 and counts as up.
    auto remainingMs = [&]() -> int {
        if (!bounded) {
            return -1;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        return left.count() > 0 ? static_cast<int>(left.count()) : 0;
    };
    // Setting timedOut also turns the waitpid below into a blocking one, which collects the killed
    // program.
    auto end = [&] {
        outcome.timedOut = true;
        ::kill(pid, SIGKILL);
    };
    if (options.captureOutput) {
        char buffer[4096];
        while (true) {
            // A result of 0 from poll can come only with a timeout set. The loop otherwise ends
            // when the last holder of the write end closes it and read returns 0.
            pollfd p{outRead.get(), POLLIN, 0};
            const int ready = ::poll(&p, 1, remainingMs());
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            if (ready == 0) {
                end();
                break;
            }
            const ssize_t n = ::read(outRead.get(), buffer, sizeof(buffer));
            if (n < 0 && errno == EINTR) {
                continue;
            }
            if (n <= 0) {
                break;
            }
            outcome.output.append(buffer, static_cast<std::size_t>(n));
        }
    }
    int status = 0;
    while (true) {
        // With a deadline still running, waitpid returns at once and the loop looks again every 20
        // ms; without one it simply blocks. This also covers a program that closed its output but
        // runs on.
        const pid_t done = ::waitpid(pid, &status, bounded && !outcome.timedOut ? WNOHANG : 0);
        if (done == pid) {
            break;
        }
        if (done < 0 && errno != EINTR) {
            outcome.why = "lost track of it";
            return outcome;
        }
        if (done == 0) {
            if (remainingMs() == 0) {
                end();
            } else {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
    }
    outcome.exitCode = exitCodeOf(status);
    return outcome;
}

#endif

} // namespace vz::vzpack
