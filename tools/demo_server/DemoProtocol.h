#pragma once
// The message ids the demo game and its development server agree on (the values are listed in
// each message's comment, in order).

#include <cstdint>

namespace demoserver {

enum Protocol : uint16_t {
    kLogin = 1001,      // client: account, password
    kLoginReply = 1002, // server: result (LoginResult), player id, last kept sequence received
    kEcho = 1101,       // client: any values
    kEchoReply = 1102,  // server: the same values
    kBurst = 1201,      // client: count (1 to kMaxBurst)
    kBurstItem = 1202,  // server: index (1 to count), count
    kCloseMe = 1301,    // client: none; the server closes the connection
    kMove = 1401,       // client, kept: x, y
    kMoved = 1402,      // server: x, y, sequence of the move
    kState = 2001,      // server, periodic: tick, players online, milliseconds since start

    // The shared world: players on maps, what they cast, and the monsters they fight.
    kEnterMap = 1501,      // client, kept: map id, x, y; the server answers with what is there
    kPlayerAppear = 1502,  // server: player id, x, y, account (already there, or just arrived)
    kPlayerGone = 1503,    // server: player id (left the map or the game)
    kPlayerMoved = 1504,   // server: player id, x, y (another player's move)
    kCast = 1701,          // client: skill id, x, y
    kPlayerCast = 1702,    // server: player id, skill id, x, y (another player's cast)
    kHit = 1801,           // client: monster id, damage
    kMonsterSpawn = 1601,  // server: monster id, kind, x, y, hit points
    kMonsterHp = 1602,     // server: monster id, hit points left, attacking player id
    kMonsterDied = 1603,   // server: monster id, killing player id
};

enum LoginResult : int { kLoginOk = 0, kLoginRefused = 1, kLoginClosed = 2 };

inline constexpr int kMaxBurst = 1000;
inline constexpr int kMaxDamage = 9999;

} // namespace demoserver
