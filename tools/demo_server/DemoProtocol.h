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
};

enum LoginResult : int { kLoginOk = 0, kLoginRefused = 1, kLoginClosed = 2 };

inline constexpr int kMaxBurst = 1000;

} // namespace demoserver
