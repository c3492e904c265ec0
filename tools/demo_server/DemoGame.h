#pragma once
// The demo server's rules: logins checked against the configured password, echo, bursts, kept
// moves with their sequence numbers, the periodic state message, and the shared world (players
// on maps, casts, monsters and their hits) for logged-in players.

#include "DemoWorld.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class MsgDecoder;

namespace demoserver {

// Where the rules send their answers: the server's connections.
class Outbox {
public:
    virtual ~Outbox() = default;
    virtual void Send(int client, const std::string& message) = 0;
    // Closes after what was sent so far has been written.
    virtual void Close(int client) = 0;
    virtual std::vector<int> Clients() const = 0;
};

class DemoGame {
public:
    // An empty password refuses every login.
    explicit DemoGame(std::string password, std::vector<SpawnPoint> spawns = {});

    void OnConnected(int client);
    void OnDisconnected(int client, Outbox& out);
    // One whole message from the client.
    void OnMessage(int client, const std::string& message, Outbox& out);
    // The periodic state message to every client.
    void PushState(int64_t uptimeMs, Outbox& out);

private:
    struct Session {
        std::string account; // empty until logged in
        int playerId = 0;
    };

    void login(int client, MsgDecoder& decoder, Outbox& out);
    void closeOtherSessionsOf(const std::string& account, int client, Outbox& out);
    void burst(int client, MsgDecoder& decoder, Outbox& out);
    void move(int client, int sequence, MsgDecoder& decoder, Outbox& out);
    // The world's messages, for logged-in players only.
    void world(int client, int protocol, MsgDecoder& decoder, Outbox& out);
    // Remembers the last kept message of a logged-in account, for its next login.
    void noteSequence(const Session& session, int sequence);
    bool passwordMatches(const std::string& given) const;

    std::string _password;
    std::map<int, Session> _sessions;
    std::map<std::string, int> _lastSequence;
    std::map<std::string, int> _playerIds;
    int64_t _tick = 0;
    DemoWorld _world;
};

} // namespace demoserver
