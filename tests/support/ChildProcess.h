#pragma once
// Runs the project's programs from tests as their users do: to the end, or in the background
// while the test talks to them. Every wait is bounded.

#include <chrono>
#include <csignal>
#include <string>
#include <sys/types.h>
#include <vector>

namespace testsupport {

struct ProgramResult {
    int exitCode = -1;  // -1 when it did not exit normally (for example killed at the time-out)
    std::string output; // standard output and standard error, interleaved
};

// environment: "NAME=value" entries added to the test's own environment.
ProgramResult runProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::vector<std::string>& environment = {},
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));

// A program running in the background; stopped when the object goes.
class BackgroundProgram {
public:
    BackgroundProgram(const std::string& program, const std::vector<std::string>& arguments);
    ~BackgroundProgram();
    BackgroundProgram(const BackgroundProgram&) = delete;
    BackgroundProgram& operator=(const BackgroundProgram&) = delete;

    // True once its output holds the text; false when it ended or the time passed first.
    bool waitForOutput(const std::string& text, std::chrono::milliseconds timeout = std::chrono::seconds(10));
    const std::string& output() const { return _output; }
    // The signal (SIGTERM unless told), then SIGKILL when it has not ended within the time; its
    // exit code (-1 if killed).
    int stop(std::chrono::milliseconds timeout = std::chrono::seconds(5), int signal = SIGTERM);

private:
    // Reads what is there, waiting at most waitMs; false at the end of its output.
    bool readSome(int waitMs);

    pid_t _pid = -1;
    int _outputFd = -1;
    std::string _output;
};

} // namespace testsupport
