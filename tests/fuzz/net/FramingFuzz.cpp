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
#include <vector>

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

// Every message queued, in order.
std::vector<SNetMsg> queued(CASNet& net)
{
    std::vector<SNetMsg> messages;
    SNetMsg message;
    while (net.popReceived(message))
        messages.push_back(std::move(message));
    return messages;
}

bool isStatusFour(const SNetMsg& message)
{
    return message.length == 7 && message.protocol() == SNetMsg::SPECIAL_PROTO_NO &&
           message.bytes[6] == SNetMsg::kDisconnected;
}

// The bytes of the messages taken off the stream, each checked against its length field.
std::string joined(const std::vector<SNetMsg>& messages)
{
    std::string taken;
    for (const SNetMsg& message : messages) {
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

    std::vector<SNetMsg> messages = queued(net);
    const bool closed = socket.CloseAndDelete();
    if (closed) {
        // The local status message comes last; the server may send look-alikes before it.
        require(!messages.empty() && isStatusFour(messages.back()) && net.getState() == CASNet::kNotConnected);
        messages.pop_back();
    }
    const std::string taken = joined(messages);
    require(stream.compare(0, taken.size(), taken) == 0);
    const size_t rest = stream.size() - taken.size();
    const auto* next = reinterpret_cast<const unsigned char*>(stream.data()) + taken.size();
    if (closed) {
        // The rejected length field sits right after the last message taken.
        require(rest >= 2 && msgwire::loadBigEndian(next, 2) < 5);
    } else if (rest >= 2) {
        // Whatever was not taken is an unfinished message: its length field, then too few bytes.
        const size_t expected = msgwire::loadBigEndian(next, 2);
        require(expected >= 5 && rest < expected);
    }
    return 0;
}
