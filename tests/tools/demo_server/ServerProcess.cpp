/*
 * Starts the server as a child process and collects what it prints through a pipe. The constructor
 * forks and keeps the read end; from then on WaitForPort, reap and Output all draw from the pipe
 * through readAvailable into one growing text. Stop, Wait and the destructor end the run through
 * reap, which forgets the process id and keeps the exit status for later calls.
 */
#include "ServerProcess.h"

#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <regex>
#include <thread>

namespace demoservertest {

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(2);

[[noreturn]] void runChild(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
                           int output)
{
    dup2(output, STDOUT_FILENO);
    dup2(output, STDERR_FILENO);
    for (const auto& [name, value] : environment) {
        if (value.empty())
            unsetenv(name.c_str());
        else
            setenv(name.c_str(), value.c_str(), 1);
    }
    std::vector<std::string> words{GC_DEMO_SERVER};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);
    execv(argv[0], argv.data());
    // Reached only when execv failed. _exit skips the exit handlers and buffered output copied
    // from the test process.
    _exit(127);
}

} // namespace

ServerProcess::ServerProcess(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment)
{
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        ADD_FAILURE() << "pipe failed";
        return;
    }
    _pid = fork();
    if (_pid == 0) {
        close(pipeFds[0]);
        runChild(arguments, environment, pipeFds[1]);
    }
    // While the parent held a write end, reading would never reach the end of the output.
    close(pipeFds[1]);
    _output = pipeFds[0];
}

ServerProcess::~ServerProcess()
{
    if (_pid > 0)
        Stop();
    if (_output >= 0)
        close(_output);
}

void ServerProcess::readAvailable(int timeoutMs)
{
    pollfd p{_output, POLLIN, 0};
    char chunk[4096];
    while (_output >= 0 && poll(&p, 1, timeoutMs) == 1) {
        const ssize_t got = read(_output, chunk, sizeof chunk);
        if (got <= 0)
            return;
        _printed.append(chunk, static_cast<size_t>(got));
        // Only the first poll waits; the rest just empties the pipe.
        timeoutMs = 0;
    }
}

uint16_t ServerProcess::WaitForPort()
{
    // The closing newline keeps a half-read line from matching with the port's first digits only.
    static const std::regex listening(R"(listening on \[?[0-9a-f.:]+\]?:(\d+)\n)");
    const auto deadline = Clock::now() + kPatience;
    std::smatch found;
    while (!std::regex_search(_printed, found, listening)) {
        if (Clock::now() > deadline)
            return 0;
        readAvailable(10);
    }
    return static_cast<uint16_t>(std::stoi(found[1]));
}

int ServerProcess::reap(int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    while (waitpid(_pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline)
            return -1;
        // Reading while waiting keeps a talkative child from blocking on a full pipe and never
        // ending.
        readAvailable(5);
    }
    _pid = -1;
    readAvailable(0);
    // A death by signal becomes 128 plus its number, as shells do: SIGTERM (15) gives 143.
    _exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return _exitStatus;
}

int ServerProcess::Stop()
{
    if (_pid <= 0)
        return _exitStatus;
    kill(_pid, SIGTERM);
    if (reap(2000) >= 0)
        return _exitStatus;
    kill(_pid, SIGKILL);
    reap(2000);
    return -1;
}

int ServerProcess::Wait() { return _pid > 0 ? reap(2000) : _exitStatus; }

const std::string& ServerProcess::Output()
{
    readAvailable(0);
    return _printed;
}

} // namespace demoservertest
