#pragma once
// Runs the built demo_server as a user does: a child process with its own environment, its
// address read from what it prints, stopped with SIGTERM.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace demoservertest {

class ServerProcess {
public:
    // Starts demo_server with the arguments and these extra environment variables (an empty
    // value removes the variable).
    ServerProcess(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment);
    // Stops it (SIGTERM) if it still runs.
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // The port of its "listening on" line, or 0 when none came within two seconds.
    uint16_t WaitForPort();
    // SIGTERM, then its exit status (-1 when it did not end within two seconds).
    int Stop();
    // Waits for the exit of a run that ends by itself.
    int Wait();
    // Everything it printed on standard output and standard error so far.
    const std::string& Output();

private:
    void readAvailable(int timeoutMs);
    int reap(int timeoutMs);

    int _pid = -1;
    int _output = -1;
    int _exitStatus = -1;
    std::string _printed;
};

} // namespace demoservertest
