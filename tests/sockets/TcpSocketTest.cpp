/*
 * Drives TCP sockets through a SocketHandler against real loopback peers and checks which
 * callbacks arrive, in which order and when. A recording socket writes each callback into a Seen
 * record that lives outside the socket, because the handler may delete the socket during a poll.
 * Polling goes through selectOnce, which raises a flag while Select runs, so a callback made at
 * another time is noticed. Most tests open a socket, accept the peer, poll until a condition holds
 * and then compare the recorded events.
 */
#include "support/LoopbackPeer.h"

#include "engine/base/Clock.h"
#include "engine/base/Log.h"
#include "sockets/SocketHandler.h"
#include "sockets/TcpSocket.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using fwsockets::SocketHandler;
using fwsockets::TcpSocket;
using sockettest::LoopbackListener;
using sockettest::Peer;

namespace {

// What a socket saw; outlives sockets that the handler deletes.
struct Seen {
    std::vector<std::string> events;
    std::string received;
    // Sticky: one callback outside Select sets it for the rest of the test.
    bool outsideSelect = false;

    size_t count(const std::string& event) const { return std::count(events.begin(), events.end(), event); }
};

// Shared by selectOnce, which sets it, and RecordingSocket::note, which reads it. A test that
// called Select directly from its own body would have its callbacks recorded as outside.
bool g_insideSelect = false;

class RecordingSocket : public TcpSocket {
public:
    // With consume false, OnRead leaves the bytes in the input buffer, so a test can look at its
    // length and contents itself.
    RecordingSocket(SocketHandler& handler, Seen& seen, bool consume = true)
        : TcpSocket(handler), _seen(seen), _consume(consume)
    {
    }

    std::function<void()> onConnect;

protected:
    void OnConnect() override
    {
        note("connect");
        if (onConnect)
            onConnect();
    }
    void OnConnectFailed() override { note("connect-failed"); }
    void OnDisconnect() override { note("disconnect"); }
    void OnDelete() override { note("delete"); }
    void OnRead() override
    {
        note("read");
        if (!_consume)
            return;
        std::string bytes(GetInput().GetLength(), '\0');
        GetInput().Read(bytes.data(), bytes.size());
        _seen.received += bytes;
    }

private:
    void note(const char* event)
    {
        _seen.outsideSelect |= !g_insideSelect;
        _seen.events.push_back(event);
    }

    Seen& _seen;
    bool _consume;
};

int selectOnce(SocketHandler& handler, long microseconds = 10'000)
{
    g_insideSelect = true;
    const int events = handler.Select(0, microseconds);
    g_insideSelect = false;
    return events;
}

// Polls until done() holds, for at most a few seconds of real time.
bool pumpUntil(SocketHandler& handler, const std::function<bool()>& done)
{
    // Uses the real steady clock, so the limit still works while a test holds the engine clock
    // still.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done() && std::chrono::steady_clock::now() < deadline)
        selectOnce(handler);
    // The condition is evaluated once more here, so a condition with side effects must cope with
    // being called again after it has held.
    return done();
}

// A handler-owned socket connected to a fresh loopback listener, and the accepted peer.
struct Connected {
    // Members go in reverse order, so the handler is destroyed last, after the record its socket
    // refers to. This relies on the handler deleting its sockets without callbacks, which a test
    // below checks.
    SocketHandler handler;
    Seen seen;
    LoopbackListener listener;
    // The handler owns the socket, so this pointer must not be used once "delete" has been
    // recorded.
    RecordingSocket* socket = nullptr;
    std::unique_ptr<Peer> peer;

    explicit Connected(bool consume = true)
    {
        socket = new RecordingSocket(handler, seen, consume);
        socket->SetDeleteByHandler(true);
        handler.Add(socket);
        if (!listener.ok() || !socket->Open("127.0.0.1", listener.port()))
            return;
        // The loopback connection can be accepted before the first poll, but the socket reports it
        // only from within Select.
        peer = std::make_unique<Peer>(listener.accept());
        pumpUntil(handler, [&] { return seen.count("connect") == 1; });
    }
    // Demands that "connect" is the whole record, so tests can rely on every later event being
    // caused by their own steps.
    bool ok() const { return peer && peer->ok() && seen.events == std::vector<std::string>{"connect"}; }
};

} // namespace

TEST(TcpSocket, ConnectsByNameAndByIPv4OrIPv6Address)
{
    struct Case {
        const char* listenOn;
        const char* host;
    };
    // The bracketed form "[::1]" must reach the same listener as the plain address, and
    // "localhost" has to be resolved to one that accepts on 127.0.0.1.
    for (const Case c : {Case{"127.0.0.1", "127.0.0.1"}, Case{"127.0.0.1", "localhost"},
                         Case{"::1", "::1"}, Case{"::1", "[::1]"}}) {
        SCOPED_TRACE(c.host);
        LoopbackListener listener(c.listenOn);
        if (!listener.ok()) {
            // Only the IPv6 cases may be passed over; a machine without an IPv4 loopback fails the
            // test.
            ASSERT_STRNE(c.listenOn, "127.0.0.1");
            continue; // no IPv6 loopback on this machine
        }
        SocketHandler handler;
        Seen seen;
        auto* socket = new RecordingSocket(handler, seen);
        socket->SetDeleteByHandler(true);
        handler.Add(socket);
        ASSERT_TRUE(socket->Open(c.host, listener.port()));
        EXPECT_TRUE(seen.events.empty()) << "callbacks wait for Select";
        Peer peer(listener.accept());
        ASSERT_TRUE(peer.ok());
        ASSERT_TRUE(pumpUntil(handler, [&] { return !seen.events.empty(); }));
        EXPECT_EQ(seen.events, std::vector<std::string>{"connect"});
        EXPECT_TRUE(socket->IsConnected());
        EXPECT_FALSE(seen.outsideSelect);
        EXPECT_EQ(handler.GetCount(), 1u);
    }
}

TEST(TcpSocket, RefusedConnectFailsThenTheHandlerDeletesIt)
{
    sockettest::RefusingPort refusing;
    SocketHandler handler;
    Seen seen;
    auto* socket = new RecordingSocket(handler, seen);
    socket->SetDeleteByHandler(true);
    handler.Add(socket);
    ASSERT_TRUE(socket->Open("127.0.0.1", refusing.port())) << "a refusal is an outcome, not a start failure";
    EXPECT_TRUE(seen.events.empty());
    // Waits for the last event rather than the first, so the comparison below sees both the
    // failure and the deletion.
    ASSERT_TRUE(pumpUntil(handler, [&] { return seen.count("delete") == 1; }));
    EXPECT_EQ(seen.events, (std::vector<std::string>{"connect-failed", "delete"}));
    EXPECT_FALSE(seen.outsideSelect);
    EXPECT_EQ(handler.GetCount(), 0u);
}

TEST(TcpSocket, OpenThatCannotStartReturnsFalseWithoutCallbacks)
{
    SocketHandler handler;
    Seen seen;
    // Lives on the stack, so SetDeleteByHandler is left out: the handler must not delete it.
    RecordingSocket socket(handler, seen);
    handler.Add(&socket);
    engine::LogCapture log;
    EXPECT_FALSE(socket.Open("", 80));
    EXPECT_FALSE(socket.Open("127.0.0.1", 0));
    EXPECT_TRUE(log.contains("<fwsockets>error Open: no host or port"));
    EXPECT_FALSE(socket.SendBuf("x", 1)) << "nothing to send on before Open";

    LoopbackListener listener;
    // The two refused calls above must leave the socket usable, so this one, with a proper host
    // and port, starts.
    ASSERT_TRUE(socket.Open("127.0.0.1", listener.port()));
    EXPECT_FALSE(socket.Open("127.0.0.1", listener.port())) << "one connection per socket";
    Peer peer(listener.accept());
    ASSERT_TRUE(pumpUntil(handler, [&] { return !seen.events.empty(); }));
    EXPECT_EQ(seen.events, std::vector<std::string>{"connect"});
}

TEST(TcpSocket, BytesSentOneAtATimeAreAppendedInOrder)
{
    Connected c(false);
    ASSERT_TRUE(c.ok());
    const std::string bytes = "\x00\x0c" "abcdefghij";
    for (size_t i = 0; i < bytes.size(); ++i) {
        ASSERT_TRUE(c.peer->send(bytes.substr(i, 1)));
        ASSERT_TRUE(pumpUntil(c.handler, [&] { return c.socket->GetInput().GetLength() == i + 1; }));
    }
    EXPECT_EQ(c.seen.count("read"), bytes.size());
    std::string got(bytes.size(), '?');
    ASSERT_TRUE(c.socket->GetInput().Read(got.data(), got.size()));
    EXPECT_EQ(got, bytes);
}

TEST(TcpSocket, TwoMessagesInOneWriteArriveInOneRead)
{
    Connected c(false);
    ASSERT_TRUE(c.ok());
    // The lengths are given because both messages start with a zero byte, at which a plain C
    // string would end.
    const std::string first("\x00\x07\x00\xff\xff\x1f\x01", 7), second("\x00\x06\x00\x01\x02\xff", 6);
    ASSERT_TRUE(c.peer->send(first + second));
    ASSERT_TRUE(pumpUntil(c.handler, [&] { return c.seen.count("read") > 0; }));
    // All 13 bytes are sent before the first poll, so one callback has to deliver both messages;
    // splitting them is left to the reader of the buffer.
    EXPECT_EQ(c.seen.count("read"), 1u);
    ASSERT_EQ(c.socket->GetInput().GetLength(), first.size() + second.size());
    std::string got(first.size() + second.size(), '?');
    c.socket->GetInput().Read(got.data(), got.size());
    EXPECT_EQ(got, first + second);
}

TEST(TcpSocket, PeerCloseDeliversTheLastBytesThenDisconnectThenDelete)
{
    Connected c;
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(c.peer->send("bye"));
    c.peer->close();
    ASSERT_TRUE(pumpUntil(c.handler, [&] { return c.seen.count("delete") == 1; }));
    EXPECT_EQ(c.seen.received, "bye");
    // The shortest record is connect, read, disconnect, delete. The bytes may also come in more
    // than one read, so only the second event and the last two are compared.
    ASSERT_GE(c.seen.events.size(), 4u);
    EXPECT_EQ(c.seen.events[1], "read");
    EXPECT_EQ(std::vector<std::string>(c.seen.events.end() - 2, c.seen.events.end()),
              (std::vector<std::string>{"disconnect", "delete"}));
    EXPECT_FALSE(c.seen.outsideSelect);
    EXPECT_EQ(c.handler.GetCount(), 0u);
}

TEST(TcpSocket, WritingToAResetPeerDisconnectsWithoutSigpipe)
{
    Connected c;
    ASSERT_TRUE(c.ok());
    c.peer->reset();
    const std::string chunk(4096, 'z');
    // The default action of SIGPIPE would end the test process here.
    ASSERT_TRUE(pumpUntil(c.handler, [&] {
        // Each poll is preceded by another write, since a write to a reset connection is what
        // would raise the signal. Writing stops at the first closing event because the socket may
        // already be deleted by then.
        if (c.seen.count("disconnect") == 0 && c.seen.count("delete") == 0)
            c.socket->SendBuf(chunk.data(), chunk.size());
        return c.seen.count("delete") == 1;
    }));
    EXPECT_EQ(c.seen.count("disconnect"), 1u);
    EXPECT_FALSE(c.seen.outsideSelect);
}

TEST(TcpSocket, BigWriteIsKeptAndFlushedOverSeveralPolls)
{
    Connected c;
    ASSERT_TRUE(c.ok());
    std::string payload(16 << 20, '\0');
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = char(i * 7 + i / 65536);
    ASSERT_TRUE(c.socket->SendBuf(payload.data(), payload.size()));
    EXPECT_GT(c.socket->GetOutputLength(), 0u) << "the peer reads nothing yet, so the rest must wait";

    std::string got;
    // The peer has to read while this thread polls, or the output would never drain. The string
    // got belongs to the reader until the join.
    std::thread reader([&] { got = c.peer->receive(payload.size(), 5000); });
    int polls = 0;
    pumpUntil(c.handler, [&] {
        ++polls;
        return c.socket->GetOutputLength() == 0;
    });
    reader.join();
    EXPECT_GT(polls, 1);
    EXPECT_EQ(c.socket->GetOutputLength(), 0u);
    EXPECT_TRUE(got == payload) << "received " << got.size() << " of " << payload.size() << " bytes";
}

TEST(TcpSocket, FullInputBufferWaitsUntilTheOwnerMakesRoom)
{
    Connected c(false);
    ASSERT_TRUE(c.ok());
    std::string payload(100'000, '\0');
    for (size_t i = 0; i < payload.size(); ++i)
        payload[i] = char(i % 251);
    ASSERT_TRUE(c.peer->send(payload));
    auto& input = c.socket->GetInput();
    ASSERT_TRUE(pumpUntil(c.handler, [&] { return input.GetLength() == TcpSocket::kDefaultBufferSize; }));
    // One more poll while the peer's bytes are still waiting and the buffer is full: the length
    // must not move.
    selectOnce(c.handler);
    EXPECT_EQ(input.GetLength(), TcpSocket::kDefaultBufferSize) << "never more than the buffer holds";

    std::string got(input.GetLength(), '\0');
    input.Read(got.data(), got.size());
    // The bytes already taken plus those now held must make 100,000, so the whole rest has to fit
    // into the buffer at once. A much smaller default size would make this wait run out.
    ASSERT_TRUE(pumpUntil(c.handler, [&] { return got.size() + input.GetLength() == payload.size(); }));
    std::string rest(input.GetLength(), '\0');
    input.Read(rest.data(), rest.size());
    EXPECT_TRUE(got + rest == payload);
}

TEST(TcpSocket, BytesSentWhileConnectingGoOutOnConnect)
{
    SocketHandler handler;
    Seen seen;
    LoopbackListener listener;
    auto* socket = new RecordingSocket(handler, seen);
    socket->SetDeleteByHandler(true);
    handler.Add(socket);
    ASSERT_TRUE(socket->Open("127.0.0.1", listener.port()));
    // No poll has run yet, so the socket is still connecting; SendBuf accepts the bytes and they
    // must reach the peer after the connect.
    ASSERT_TRUE(socket->SendBuf("hello", 5));
    Peer peer(listener.accept());
    ASSERT_TRUE(pumpUntil(handler, [&] { return seen.count("connect") == 1; }));
    EXPECT_EQ(peer.receive(5), "hello");
}

TEST(TcpSocket, ConnectTimesOutAgainstAFullAcceptQueue)
{
    LoopbackListener listener("127.0.0.1", 0);
    ASSERT_TRUE(listener.ok());
    // Takes up the listener's queue first, so the connect below gets no answer and stays pending
    // instead of succeeding or being refused.
    sockettest::BacklogFiller filler(listener.port());
    if (!filler.full())
        GTEST_SKIP() << "the accept queue did not fill on this machine";

    engine::ManualClockScope clock;
    SocketHandler handler;
    Seen seen;
    auto* socket = new RecordingSocket(handler, seen);
    socket->SetDeleteByHandler(true);
    socket->SetConnectTimeout(2);
    handler.Add(socket);
    ASSERT_TRUE(socket->Open("127.0.0.1", listener.port()));
    selectOnce(handler, 1000);
    // The limit is 2 seconds, or 2000 ms. At 1999 ms the socket must still be connecting; the
    // single millisecond added below reaches the limit exactly, and that already counts as timed
    // out.
    engine::Clock::advanceMs(1999);
    selectOnce(handler, 1000);
    EXPECT_TRUE(seen.events.empty());
    EXPECT_TRUE(socket->IsConnecting());

    engine::LogCapture log;
    engine::Clock::advanceMs(1);
    selectOnce(handler, 1000);
    EXPECT_EQ(seen.events, (std::vector<std::string>{"connect-failed", "delete"}));
    EXPECT_TRUE(log.contains("connect timed out"));
    EXPECT_EQ(handler.GetCount(), 0u);
}

TEST(TcpSocket, CloseAndDeleteWaitsForSelectAndSkipsDisconnect)
{
    Connected c;
    ASSERT_TRUE(c.ok());
    // Only marks the socket: the record and the handler's count stay as they were until the next
    // poll closes and deletes it. No "disconnect" comes, as the close was asked for on this side.
    c.socket->SetCloseAndDelete(true);
    EXPECT_EQ(c.seen.events, std::vector<std::string>{"connect"});
    EXPECT_EQ(c.handler.GetCount(), 1u);
    selectOnce(c.handler);
    EXPECT_EQ(c.seen.events, (std::vector<std::string>{"connect", "delete"}));
    EXPECT_EQ(c.handler.GetCount(), 0u);
    EXPECT_TRUE(c.peer->seesEndOfStream());
}

TEST(TcpSocket, SocketOwnedByTheCallerLeavesTheHandlerButIsNotDeleted)
{
    sockettest::RefusingPort refusing;
    SocketHandler handler;
    Seen seen;
    auto socket = std::make_unique<RecordingSocket>(handler, seen);
    handler.Add(socket.get());
    ASSERT_TRUE(socket->Open("127.0.0.1", refusing.port()));
    // Waits on the handler's count because no "delete" event will come for a socket the caller
    // owns. The object stays valid after leaving the handler, so it can still be asked to send,
    // and refuses.
    ASSERT_TRUE(pumpUntil(handler, [&] { return handler.GetCount() == 0; }));
    EXPECT_EQ(seen.events, std::vector<std::string>{"connect-failed"});
    EXPECT_FALSE(socket->SendBuf("x", 1));
}

TEST(TcpSocket, HandlerDestructionDeletesItsSocketsWithoutCallbacks)
{
    Seen seen;
    LoopbackListener listener;
    // Declared outside the block so that it outlives the handler. The handler has to clear the
    // socket's link to itself, or Handler() and SendBuf below would work on a destroyed object.
    std::unique_ptr<RecordingSocket> owned;
    {
        SocketHandler handler;
        auto* byHandler = new RecordingSocket(handler, seen);
        byHandler->SetDeleteByHandler(true);
        owned = std::make_unique<RecordingSocket>(handler, seen);
        handler.Add(byHandler);
        handler.Add(owned.get());
        // Both sockets are left in the middle of connecting, with no poll made, so the handler is
        // destroyed while it still has open work.
        ASSERT_TRUE(byHandler->Open("127.0.0.1", listener.port()));
        ASSERT_TRUE(owned->Open("127.0.0.1", listener.port()));
    }
    EXPECT_TRUE(seen.events.empty());
    EXPECT_EQ(owned->Handler(), nullptr);
    EXPECT_FALSE(owned->SendBuf("x", 1));
}

TEST(TcpSocket, SelectFromInsideACallbackIsRefused)
{
    SocketHandler handler;
    Seen seen;
    LoopbackListener listener;
    auto* socket = new RecordingSocket(handler, seen);
    socket->SetDeleteByHandler(true);
    // Starts at 0, so the -1 expected at the end can only come from the Select call made inside
    // the callback.
    int nested = 0;
    socket->onConnect = [&] { nested = handler.Select(0, 0); };
    handler.Add(socket);
    ASSERT_TRUE(socket->Open("127.0.0.1", listener.port()));
    Peer peer(listener.accept());
    ASSERT_TRUE(pumpUntil(handler, [&] { return seen.count("connect") == 1; }));
    EXPECT_EQ(nested, -1);
}
