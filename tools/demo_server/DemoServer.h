#pragma once
// The demo server's connections: a loopback listener and its clients, polled in one thread, with
// messages framed by their 2-byte length and handed to the game rules.

#include "DemoGame.h"

#include <csignal>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace demoserver {

class DemoServer : public Outbox {
public:
    DemoServer(DemoGame& game, int stateIntervalMs);
    ~DemoServer() override;
    DemoServer(const DemoServer&) = delete;
    DemoServer& operator=(const DemoServer&) = delete;

    // Binds and listens; false (with the reason on standard error) when that fails.
    bool Listen(const std::string& host, uint16_t port);
    uint16_t Port() const { return _port; }
    // Serves until stop is set by a signal handler; the signals that set it must be blocked
    // outside the wait, and waitMask is the mask to wait with (so a signal always ends the wait).
    void Run(const volatile std::sig_atomic_t& stop, const sigset_t& waitMask);

    void Send(int client, const std::string& message) override;
    void Close(int client) override;
    std::vector<int> Clients() const override;

private:
    struct Client {
        int fd = -1;
        std::string input;
        std::string output;
        bool closing = false;
    };

    void acceptClients();
    // Reads and answers; drops the client when it is gone or closed once its answers are out.
    void serve(int id, short events);
    // Reads what arrived and hands over every whole message; false when the client is done.
    bool readFrom(int id, Client& client);
    // Writes what the socket takes now; false on an error.
    bool writeTo(Client& client);
    void drop(int id);
    void pushStateWhenDue();
    int waitMs() const;

    DemoGame& _game;
    int _stateIntervalMs;
    int64_t _startMs = 0;
    int64_t _nextStateMs = 0;
    int _listener = -1;
    uint16_t _port = 0;
    int _nextId = 1;
    std::map<int, Client> _clients;
};

} // namespace demoserver
