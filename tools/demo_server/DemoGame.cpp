/*
 * Turns each client message into answers on an Outbox. OnMessage decodes the bytes, notes a
 * non-zero sequence for the account, and passes the decoder to a handler that pops its values in
 * the order they were sent. Sessions are keyed by connection, while player ids and last sequences
 * are keyed by account and so outlast a reconnect. A login has to come before moves and world
 * messages, which are otherwise logged and ignored. PushState drives the periodic state message
 * and the world's clock together.
 */
#include "DemoGame.h"

#include "DemoMessages.h"
#include "DemoProtocol.h"
#include "FrameWork/net/MsgDecoder.h"
#include "FrameWork/net/NetByteOrder.h"
#include "engine/base/Log.h"

#include <algorithm>

namespace demoserver {

namespace {

// The same tags and values under another id, as an ordinary (sequence 0) message.
std::string readdressed(std::string message, uint16_t protocol)
{
    // Byte 2 holds the sequence and bytes 3 and 4 the message id, big-endian. The length field in
    // front stays right because no byte is added or removed.
    message[2] = 0;
    msgwire::storeBigEndian(reinterpret_cast<unsigned char*>(message.data()) + 3, protocol, 2);
    return message;
}

} // namespace

DemoGame::DemoGame(std::string password, std::vector<SpawnPoint> spawns)
    : _password(std::move(password)), _world(std::move(spawns))
{
}

void DemoGame::OnConnected(int client) { _sessions[client] = Session{}; }

void DemoGame::OnDisconnected(int client, Outbox& out)
{
    // Player ids and last sequences are kept, so the account gets the same id and its last
    // sequence back at its next login.
    _world.Leave(client, out);
    _sessions.erase(client);
}

void DemoGame::OnMessage(int client, const std::string& message, Outbox& out)
{
    engine::RefPtr<MsgDecoder> decoder(new MsgDecoder());
    // The RefPtr holds its own reference, so the one that came with new is given up here.
    decoder->release();
    decoder->Decode(message);
    const int protocol = decoder->GetProtocal();
    const int sequence = decoder->GetNetIndex();
    // Noted before the message is handled, so the sequence counts even if the handler then ignores
    // the content.
    if (sequence != 0)
        noteSequence(_sessions[client], sequence);
    switch (protocol) {
    case kLogin: login(client, *decoder, out); break;
    case kEcho: out.Send(client, readdressed(message, kEchoReply)); break;
    case kBurst: burst(client, *decoder, out); break;
    case kCloseMe: out.Close(client); break;
    case kMove: move(client, sequence, *decoder, out); break;
    case kEnterMap:
    case kCast:
    case kHit: world(client, protocol, *decoder, out); break;
    default: engine::log("demo_server: client %d sent the unknown message %d", client, protocol);
    }
}

void DemoGame::login(int client, MsgDecoder& decoder, Outbox& out)
{
    const std::string account = decoder.PopString();
    const std::string password = decoder.PopString();
    // The test for an empty configured password must come before passwordMatches, which takes a
    // remainder by its length.
    if (account.empty() || _password.empty() || !passwordMatches(password)) {
        const int result = _password.empty() ? kLoginClosed : kLoginRefused;
        engine::log("demo_server: client %d: login of \"%s\" refused", client, account.c_str());
        out.Send(client, ints(kLoginReply, {result, 0, 0}));
        return;
    }
    int& playerId = _playerIds[account];
    // The lookup above has already inserted a new account with id 0, so the size counts it: the
    // first account gets 1, the second 2. Entries are not removed, so ids stay unique.
    if (playerId == 0)
        playerId = static_cast<int>(_playerIds.size());
    closeOtherSessionsOf(account, client, out);
    _sessions[client] = Session{account, playerId};
    engine::log("demo_server: client %d logged in as \"%s\" (player %d)", client, account.c_str(), playerId);
    // The last sequence is 0 for an account that has none noted. One that sent sequence 7 before
    // losing its connection gets 7 here.
    out.Send(client, ints(kLoginReply, {kLoginOk, playerId, _lastSequence[account]}));
}

// One character per account: a second login takes over, as on a game's live servers, rather
// than showing the others two characters under one player id.
void DemoGame::closeOtherSessionsOf(const std::string& account, int client, Outbox& out)
{
    for (auto& [other, session] : _sessions) {
        if (other == client || session.account != account)
            continue;
        engine::log("demo_server: client %d: \"%s\" logged in again from client %d; this connection is closed", other,
                    account.c_str(), client);
        // The player leaves the world while it is still known there, so the others on its map see
        // it go. Clearing the session then makes later messages from the old connection count as
        // not logged in. The entry itself stays, since the loop is walking the map.
        _world.Leave(other, out);
        session = Session{};
        out.Close(other);
    }
}

void DemoGame::burst(int client, MsgDecoder& decoder, Outbox& out)
{
    // A count of 0 or less becomes 1, and 5000 becomes 1000.
    const int64_t count = std::clamp<int64_t>(decoder.PopInt(), 1, kMaxBurst);
    for (int64_t i = 1; i <= count; ++i)
        out.Send(client, ints(kBurstItem, {i, count}));
}

void DemoGame::move(int client, int sequence, MsgDecoder& decoder, Outbox& out)
{
    if (_sessions[client].account.empty()) {
        engine::log("demo_server: client %d moved before logging in", client);
        return;
    }
    // Popped in separate statements because C++ does not fix the order in which call arguments are
    // evaluated.
    const int64_t x = decoder.PopInt();
    const int64_t y = decoder.PopInt();
    // The sender gets its confirmation even when it is on no map; the world tells the other
    // players.
    out.Send(client, ints(kMoved, {x, y, sequence}));
    _world.Move(client, static_cast<int>(x), static_cast<int>(y), out);
}

void DemoGame::world(int client, int protocol, MsgDecoder& decoder, Outbox& out)
{
    const Session& session = _sessions[client];
    if (session.account.empty()) {
        engine::log("demo_server: client %d sent %d before logging in", client, protocol);
        return;
    }
    const int first = static_cast<int>(decoder.PopInt());
    const int second = static_cast<int>(decoder.PopInt());
    if (protocol == kHit) {
        _world.Hit(client, first, second, out);
        return;
    }
    // A hit carries two values and has returned by now; entering a map and casting carry three.
    const int third = static_cast<int>(decoder.PopInt());
    if (protocol == kEnterMap)
        _world.Enter(client, session.playerId, session.account, first, second, third, out);
    else
        _world.Cast(client, first, second, third, out);
}

void DemoGame::PushState(int64_t uptimeMs, Outbox& out)
{
    ++_tick;
    // Counts the open connections, logged in or not.
    const std::vector<int> clients = out.Clients();
    const std::string state = ints(kState, {_tick, static_cast<int64_t>(clients.size()), uptimeMs});
    for (int client : clients)
        out.Send(client, state);
    // The world advances one tick per state message, after it is queued, so clients hear of the
    // new tick before the monsters that return on it.
    _world.Tick(out);
}

void DemoGame::noteSequence(const Session& session, int sequence)
{
    if (!session.account.empty())
        _lastSequence[session.account] = sequence;
}

// Compares every byte whatever the first difference, so the time taken tells nothing.
bool DemoGame::passwordMatches(const std::string& given) const
{
    // A length mismatch starts the result at 1, so "abab" is refused for the password "ab"
    // although its wrapped bytes all match.
    unsigned char difference = given.size() == _password.size() ? 0 : 1;
    for (size_t i = 0; i < given.size(); ++i)
        difference |= static_cast<unsigned char>(given[i] ^ _password[i % _password.size()]);
    return difference == 0;
}

} // namespace demoserver
