// Feeds arbitrary bytes, in pieces the input picks, to the game connection's framing: every
// message taken must be exactly what its length field says, nothing may be lost or read twice,
// and a length field below 5 must end the connection with status 4.

#include "FrameWork/net/CASNet.h"
#include "FrameWork/net/GameInternalSocket.h"
#include "FrameWork/net/NetByteOrder.h"
#include "engine/base/Log.h"
#include "sockets/SocketHandler.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

// The framing callback, reachable without a connection.
class FramingSocket : public GameInternalSocket {
public:
    using GameInternalSocket::GameInternalSocket;
    using GameInternalSocket::OnRead;
};

void require(bool condition)
{
    if (!condition)
        std::abort();
}

// What the framing took off the stream, in order.
std::string takenBytes(CASNet& net, bool& sawStatusFour)
{
    std::string taken;
    SNetMsg message;
    while (net.popReceived(message)) {
        if (message.protocol() == SNetMsg::SPECIAL_PROTO_NO && message.length == 7) {
            sawStatusFour = message.bytes[6] == SNetMsg::kDisconnected;
            continue;
        }
        const auto* bytes = reinterpret_cast<const unsigned char*>(message.bytes.get());
        require(message.length >= 5 && msgwire::loadBigEndian(bytes, 2) == uint64_t(message.length));
        taken.append(message.bytes.get(), static_cast<size_t>(message.length));
    }
    return taken;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool quiet = [] {
        engine::setLogSink([](std::string_view) {});
        return true;
    }();
    (void)quiet;
    if (size < 1)
        return 0;

    // The first byte picks the piece sizes (1 to 256 bytes, cycling through its bits).
    const unsigned pieces = data[0];
    const std::string stream(reinterpret_cast<const char*>(data + 1), size - 1);
    fwsockets::SocketHandler handler;
    CASNet net;
    FramingSocket socket(handler, &net);
    size_t fed = 0;
    for (unsigned i = 0; fed < stream.size() && !socket.CloseAndDelete(); ++i) {
        const size_t wanted = 1 + ((pieces >> (i % 8)) & 0x7F) * 2;
        const size_t n = std::min({wanted, stream.size() - fed, socket.GetInput().GetSpace()});
        socket.GetInput().Append(stream.data() + fed, n);
        fed += n;
        socket.OnRead();
    }

    bool sawStatusFour = false;
    const std::string taken = takenBytes(net, sawStatusFour);
    require(stream.compare(0, taken.size(), taken) == 0);
    if (socket.CloseAndDelete()) {
        require(sawStatusFour && net.getState() == CASNet::kNotConnected);
        // The rejected length field sits right after the last message taken.
        require(taken.size() + 2 <= stream.size() && msgwire::loadBigEndian(
            reinterpret_cast<const unsigned char*>(stream.data()) + taken.size(), 2) < 5);
    } else {
        require(!sawStatusFour);
        // Whatever was not taken is an unfinished message: its length field, then too few bytes.
        const size_t rest = stream.size() - taken.size();
        if (rest >= 2) {
            const size_t expected = msgwire::loadBigEndian(
                reinterpret_cast<const unsigned char*>(stream.data()) + taken.size(), 2);
            require(expected >= 5 && rest < expected);
        }
    }
    return 0;
}
