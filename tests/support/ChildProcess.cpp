/*
 * Starts programs with their output on a pipe, collects that output and fetches the exit code
 * within a time limit. Launch prepares the arguments and environment, start forks and executes,
 * and reaped polls for the end of the child. runProgram does all of this in one call with a single
 * deadline, while BackgroundProgram keeps the pid and the pipe open between calls until stop ends
 * the child and resets both.
 */
#include "support/ChildProcess.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <thread>

extern char** environ;

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// Everything the child needs is built before the fork: after it only exec-safe calls are made.
struct Launch {
    // The two string vectors own the text and the two pointer vectors refer into it. A copied
    // Launch would still point into the first one's strings, so it is passed by reference.
    std::vector<std::string> words;
    std::vector<std::string> environment;
    std::vector<char*> argv;
    std::vector<char*> envp;

    Launch(const std::string& program, const std::vector<std::string>& arguments, const std::vector<std::string>& extra)
    {
        words.push_back(program);
        words.insert(words.end(), arguments.begin(), arguments.end());
        for (char** entry = environ; *entry; ++entry)
            environment.emplace_back(*entry);
        environment.insert(environment.end(), extra.begin(), extra.end());
        // Pointers are taken only after all strings are in place, because a growing vector moves
        // its strings and would leave the pointers dangling.
        for (std::string& word : words)
            argv.push_back(word.data());
        argv.push_back(nullptr);
        for (std::string& entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
    }
};

// Starts the program with its output on a pipe; the pid and the pipe's reading end.
pid_t start(Launch& launch, int& outputFd)
{
    int fds[2];
    // Close-on-exec keeps the two pipe descriptors out of executed programs. The copies made by
    // dup2 do not carry the flag, so standard output and error stay open.
    if (pipe2(fds, O_CLOEXEC) != 0)
        return -1;
    const pid_t child = fork();
    if (child == 0) {
        dup2(fds[1], STDOUT_FILENO);
        dup2(fds[1], STDERR_FILENO);
        execve(launch.argv[0], launch.argv.data(), launch.envp.data());
        // Reached only if execve fails. _exit skips the exit handlers and stream flushing
        // inherited from the test process; 127 is the shell's code for a command that cannot be
        // found.
        _exit(127);
    }
    // The parent must drop its writing end, or read would never report the end of the output.
    close(fds[1]);
    if (child < 0) {
        close(fds[0]);
        return -1;
    }
    outputFd = fds[0];
    return child;
}

// A program that returns 3 gives 3; one ended by a signal has no exit code and gives -1.
int exitCodeOf(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : -1; }

// Waits for the child until the deadline; its exit code, or nothing while it still runs.
bool reaped(pid_t pid, Clock::time_point deadline, int& exitCode)
{
    for (;;) {
        int status = 0;
        // Asked at least once even when the deadline has passed, so a child that has already ended
        // is still collected.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            exitCode = exitCodeOf(status);
            return true;
        }
        if (Clock::now() >= deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

int msUntil(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    // Never negative, because poll takes a negative time as "wait forever".
    return left < 0 ? 0 : int(left);
}

} // namespace

ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment, std::chrono::milliseconds timeout)
{
    Launch launch(program, arguments, environment);
    ProgramResult result;
    int outputFd = -1;
    const pid_t child = start(launch, outputFd);
    if (child < 0)
        return result;
    const auto deadline = Clock::now() + timeout;
    char chunk[4096];
    for (;;) {
        pollfd readable{outputFd, POLLIN, 0};
        if (poll(&readable, 1, msUntil(deadline)) <= 0)
            break;
        const ssize_t got = read(outputFd, chunk, sizeof chunk);
        if (got <= 0)
            break;
        result.output.append(chunk, size_t(got));
    }
    close(outputFd);
    // Uses the same deadline as the reading above: if output took 50 of 60 seconds, 10 remain for
    // the exit.
    if (!reaped(child, deadline, result.exitCode)) {
        kill(child, SIGKILL);
        int status = 0;
        // Cannot hang for long after SIGKILL, and collects the child so that no zombie is left.
        waitpid(child, &status, 0);
        result.exitCode = -1;
        result.output += "\n[killed after the time-out]\n";
    }
    return result;
}

BackgroundProgram::BackgroundProgram(const std::string& program, const std::vector<std::string>& arguments)
{
    Launch launch(program, arguments, {});
    // When the start fails, _pid is -1 and _outputFd keeps its -1, so readSome returns false and
    // stop returns at once.
    _pid = start(launch, _outputFd);
}

BackgroundProgram::~BackgroundProgram() { stop(); }

bool BackgroundProgram::readSome(int waitMs)
{
    if (_outputFd < 0)
        return false;
    pollfd readable{_outputFd, POLLIN, 0};
    // Nothing to read within the time is not the end of the output, so the caller may try again.
    if (poll(&readable, 1, waitMs) <= 0)
        return true;
    char chunk[4096];
    const ssize_t got = read(_outputFd, chunk, sizeof chunk);
    if (got <= 0)
        return false;
    _output.append(chunk, size_t(got));
    return true;
}

bool BackgroundProgram::waitForOutput(const std::string& text, std::chrono::milliseconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    // Searches everything collected so far, so text split over two reads is found, and text from
    // before this call counts as well.
    while (_output.find(text) == std::string::npos) {
        if (Clock::now() >= deadline || !readSome(msUntil(deadline)))
            return _output.find(text) != std::string::npos;
    }
    return true;
}

int BackgroundProgram::stop(std::chrono::milliseconds timeout, int signal)
{
    // Makes a second stop, such as the destructor's, harmless, and keeps kill from getting -1,
    // which would signal every process it may reach.
    if (_pid <= 0)
        return -1;
    kill(_pid, signal);
    int exitCode = -1;
    if (!reaped(_pid, Clock::now() + timeout, exitCode)) {
        kill(_pid, SIGKILL);
        int status = 0;
        waitpid(_pid, &status, 0);
        exitCode = -1;
    }
    char chunk[4096];
    // Picks up what is left in the pipe without waiting, since a descendant of the program may
    // still hold the writing end open.
    for (pollfd readable{_outputFd, POLLIN, 0}; poll(&readable, 1, 0) > 0;) {
        const ssize_t got = read(_outputFd, chunk, sizeof chunk);
        if (got <= 0)
            break;
        _output.append(chunk, size_t(got));
    }
    close(_outputFd);
    _outputFd = -1;
    _pid = -1;
    return exitCode;
}

} // namespace testsupport
