// The demo game's network script against the built demo_server, as the demo runs them.

#include "ServerProcess.h"

#include "FrameWork/FW_FrameWork/ScriptFixture.h"
#include "FrameWork/net/CNetManager.h"
#include "FrameWork/net/MsgCoder.h"
#include "engine/base/Log.h"
#include "engine/base/Ref.h"
#include "support/LoopbackPeer.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>

using demoservertest::ServerProcess;

namespace {

// The tests paste this into Lua source between single quotes, so it must not contain one.
// LoginsAreCheckedAgainstTheConfiguredPassword searches the logs for the word horse, so a new
// password needs a new search word there.
const char* const kPassword = "correct horse";

// A second player without a script: a plain socket that logs in and enters a map.
class RawPlayer {
public:
    explicit RawPlayer(uint16_t port) : _peer(connectTo(port)) {}

    bool login(const std::string& account, const std::string& password)
    {
        // The coder is one shared instance. It has to be reset before the values are pushed, and
        // send must follow before anything else uses it. The same holds in enterMap.
        MsgCoder* coder = MsgCoder::GetInstance();
        coder->Reset();
        coder->PushString(account);
        coder->PushString(password);
        return send(1001);
    }
    bool enterMap(int mapId, int x, int y)
    {
        MsgCoder* coder = MsgCoder::GetInstance();
        coder->Reset();
        // The values go out in the order they are pushed: the map, then x, then y.
        for (int value : {mapId, x, y})
            coder->PushInt(value);
        return send(1501);
    }
    void leave() { _peer.close(); }
    // True when the server closes the connection (after whatever it still sent) within two seconds.
    bool closedByServer()
    {
        // Bytes still waiting are taken first, because the end of the stream can be seen only
        // after them.
        _peer.receive(65536, 2000);
        return _peer.seesEndOfStream(100);
    }

private:
    // Connects to this machine only, and gives -1 when the server does not accept.
    static int connectTo(uint16_t port)
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }
    bool send(uint16_t protocol)
    {
        uint32_t length = 0;
        const char* bytes = MsgCoder::GetInstance()->ToBinary(protocol, 0, length);
        // The message is binary and may contain zero bytes, so the string is made with the
        // explicit length that ToBinary fills in.
        return _peer.send(std::string(bytes, length));
    }

    sockettest::Peer _peer;
};

// Plays the part of the game around the demo's script. The script's table is kept as the Lua
// global net_demo; tests act by running Lua calls on it and observe by evaluating Lua conditions
// on it. Messages are taken in only when frame is called, so a test that waits must go through
// framesUntil.
class DemoServerTest : public ScriptFixture {
protected:
    void SetUp() override
    {
        ScriptFixture::SetUp();
        run("net_demo = dofile('" GC_SOURCE_DIR "/demo/package/assets/script/net_demo.lua')");
    }
    void TearDown() override
    {
        // The network manager goes first, then the objects left in the pool, and the script
        // fixture last, so both are gone before the base class tears down.
        CNetManager::purgeCNetManagerInstance();
        engine::AutoreleasePool::getInstance().clear();
        ScriptFixture::TearDown();
    }

    // One turn of the game loop: take in the messages that have arrived, then release the objects
    // that were meant to live for this frame.
    void frame()
    {
        CNetManager::Instance()->ReceiveMsg();
        engine::AutoreleasePool::getInstance().clear();
    }

    // Tests the condition before the first frame, so one that already holds costs no frame.
    // Otherwise it runs frames without pausing until the Lua condition holds, and returns false
    // after about two seconds. eachFrame runs after each frame and before the next test of the
    // condition, so it also sees the frame that fulfils it.
    bool framesUntil(const std::string& condition, const std::function<void()>& eachFrame = {})
    {
        // The steady clock is not moved by changes to the system time.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (!holds(condition)) {
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            frame();
            if (eachFrame)
                eachFrame();
        }
        return true;
    }

    // The values become part of Lua source in single quotes, so a quote in the password would
    // break the call. The account is hero in each test.
    void startClient(uint16_t port, const std::string& password)
    {
        run("net_demo.start('127.0.0.1', " + std::to_string(port) + ", 'hero', '" + password + "')");
    }

    // Passes the text through the Lua global joined_text. table.concat accepts only strings and
    // numbers, so it fits the plain lists kept in net_demo.
    std::string joined(const std::string& table, const char* separator)
    {
        run("joined_text = table.concat(" + table + ", '" + separator + "')");
        return global("joined_text");
    }
    std::string history() { return joined("net_demo.history", ", "); }
    std::string list(const char* name) { return joined(std::string("net_demo.") + name, " "); }
};

} // namespace

TEST_F(DemoServerTest, TheDemoLogsInEchoesFollowsTheStateAndTakesABurstPaced)
{
    // The interval of 50 provides the state ticks that this test waits for; tests that count
    // messages exactly pass 0.
    ServerProcess server({"--interval", "50"}, {{"DEMO_SERVER_PASSWORD", kPassword}});
    const uint16_t port = server.WaitForPort();
    // Port 0 means that the server did not come up, and its output is then the best hint why.
    ASSERT_NE(port, 0) << server.Output();
    startClient(port, kPassword);
    ASSERT_TRUE(framesUntil("net_demo.state == 'logged in'")) << history();
    // The exact text shows that each state was entered once and in this order.
    EXPECT_EQ(history(), "connecting, connected, logged in");
    EXPECT_TRUE(holds("net_demo.player == 1"));

    run("net_demo.echo('over and out')");
    ASSERT_TRUE(framesUntil("#net_demo.echoes == 1"));
    EXPECT_EQ(list("echoes"), "over and out");

    // The tick is nil until the first state message arrives, and comparing nil with a number is an
    // error in Lua, hence the "or 0".
    ASSERT_TRUE(framesUntil("(net_demo.server.tick or 0) >= 2"));
    EXPECT_TRUE(holds("net_demo.server.players == 1"));

    run("net_demo.burst(30)");
    int most = 0;
    int before = 0;
    // The lambda measures how much the list grew in each frame and keeps the largest step. Growing
    // from 5 to 10 counts as 5, so with at most 5 a frame the 30 messages need six frames or more.
    ASSERT_TRUE(framesUntil("#net_demo.bursts == 30", [&] {
        const int now = run("return #net_demo.bursts");
        most = std::max(most, now - before);
        before = now;
    }));
    // The full list proves that the pacing neither loses, repeats nor reorders messages.
    EXPECT_EQ(list("bursts"), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25 26 27 28 29 30");
    EXPECT_LE(most, 5) << "at most stepNum messages a frame";

    EXPECT_EQ(server.Stop(), 0);
    // Looked for after Stop, since the server prints this line as it ends.
    EXPECT_NE(server.Output().find("demo_server stopped"), std::string::npos);
}

TEST_F(DemoServerTest, KeptMovesTheServerMissedAreReplayedAfterTheReconnect)
{
    ServerProcess server({"--interval", "0"}, {{"DEMO_SERVER_PASSWORD", kPassword}});
    const uint16_t port = server.WaitForPort();
    ASSERT_NE(port, 0) << server.Output();
    startClient(port, kPassword);
    ASSERT_TRUE(framesUntil("net_demo.state == 'logged in'"));
    run("net_demo.move(1, 1) net_demo.move(2, 2) net_demo.move(3, 3)");
    // Waiting for the three answers fixes what the server has, so that exactly moves 4 and 5 are
    // missed later.
    ASSERT_TRUE(framesUntil("#net_demo.moves == 3"));

    run("net_demo.askToBeDropped()");
    ASSERT_TRUE(framesUntil("net_demo.state == 'connection lost'")) << history();
    // move returns -1 while the connection is down, but the move is still kept and sent again
    // after the reconnect.
    EXPECT_TRUE(holds("net_demo.move(4, 4) == -1 and net_demo.move(5, 5) == -1")) << "sent while down";

    // The history is emptied so that the second login can be compared on its own. The moves are
    // not, so three old and two resent ones make five.
    run("net_demo.history = {} net_demo.reconnect()");
    ASSERT_TRUE(framesUntil("#net_demo.moves == 5")) << history();
    EXPECT_EQ(list("moves"), "1 2 3 4 5") << "the server had 3: the login reply makes the client resend 4 and 5";
    EXPECT_EQ(history(), "connecting, connected, logged in");
}

// The demo's own spawn file: the monsters of the map arrive on entering it, and the server's
// answer to the hits decides the death.
TEST_F(DemoServerTest, TheDemoEntersAMapAndFightsItsMonstersFromTheSpawnFile)
{
    ServerProcess server({"--interval", "0", "--spawns", GC_SOURCE_DIR "/demo/server/spawns.json"},
                         {{"DEMO_SERVER_PASSWORD", kPassword}});
    const uint16_t port = server.WaitForPort();
    ASSERT_NE(port, 0) << server.Output();
    startClient(port, kPassword);
    ASSERT_TRUE(framesUntil("net_demo.state == 'logged in'"));
    run("net_demo.enterMap(1, 160, 1000)");
    // Monster 4 serves as the sign that the map's monsters have arrived, since the checks below
    // look at 1 to 3.
    ASSERT_TRUE(framesUntil("net_demo.monsters[4] ~= nil"));
    EXPECT_TRUE(holds("net_demo.monsters[1].hp == 30 and net_demo.monsters[3].kind == 2"));
    // Monster 1 has 30 hit points: the first hit leaves 5 and the second kills it. One kill must
    // be reported for the two hits, and monster 2 must keep its 30.
    run("net_demo.hit(1, 25) net_demo.hit(1, 25)");
    ASSERT_TRUE(framesUntil("#net_demo.kills == 1"));
    EXPECT_TRUE(holds("net_demo.kills[1].monster == 1 and net_demo.kills[1].killer == net_demo.player"));
    EXPECT_TRUE(holds("net_demo.monsters[1] == nil and net_demo.monsters[2].hp == 30"));
    EXPECT_EQ(server.Stop(), 0);
}

// What a game shows of another player: its account name on arrival, and its leaving; the
// counters of the session's summary count the server's messages, not the connection's own.
TEST_F(DemoServerTest, TheDemoSeesAnotherPlayerByNameAndCountsWhatItSentAndReceived)
{
    ServerProcess server({"--interval", "0"}, {{"DEMO_SERVER_PASSWORD", kPassword}});
    const uint16_t port = server.WaitForPort();
    ASSERT_NE(port, 0) << server.Output();
    // The guest logs in and enters the map before the demo starts. It is therefore player 1, and
    // the demo meets it on entering.
    RawPlayer guest(port);
    ASSERT_TRUE(guest.login("guest", kPassword));
    ASSERT_TRUE(guest.enterMap(1, 300, 400));
    startClient(port, kPassword);
    ASSERT_TRUE(framesUntil("net_demo.state == 'logged in'")) << history();
    // tostring is needed because no name comes with the leaving: joining nil to a text is an error
    // in Lua, while tostring gives "nil", as expected below.
    run("seen = {} net_demo.onWorld = function(event, id, x, y, name) seen[#seen + 1] = event .. ' ' .. id .. "
        "' ' .. tostring(name) end");
    // Wraps the handler set above instead of replacing it. The earlier one is called first, which
    // gives the order checked at the end.
    run("local previous = net_demo.onWorld net_demo.onWorld = function(event, ...) previous(event, ...) "
        "seen[#seen + 1] = 'also ' .. event end");
    run("net_demo.enterMap(1, 100, 200)");
    ASSERT_TRUE(framesUntil("net_demo.others[1] ~= nil")) << server.Output();
    EXPECT_TRUE(holds("net_demo.others[1].name == 'guest' and net_demo.others[1].x == 300"));
    // The guest just closes its socket without a message, and the server has to tell the others by
    // itself.
    guest.leave();
    ASSERT_TRUE(framesUntil("net_demo.others[1] == nil"));
    EXPECT_EQ(joined("seen", ", "), "appear 1 guest, also appear, gone 1 nil, also gone") << "both handlers, in order";
    EXPECT_TRUE(holds("net_demo.sent == 2")) << "the login and the map";
    EXPECT_TRUE(holds("net_demo.received == 3")) << "the login reply, the arrival and the leaving";
    EXPECT_EQ(server.Stop(), 0);
}

TEST_F(DemoServerTest, ASecondLoginOfAnAccountClosesTheFirstConnection)
{
    ServerProcess server({"--interval", "0"}, {{"DEMO_SERVER_PASSWORD", kPassword}});
    const uint16_t port = server.WaitForPort();
    ASSERT_NE(port, 0) << server.Output();
    RawPlayer first(port);
    ASSERT_TRUE(first.login("guest", kPassword));
    // The demo takes the second connection, so the newer guest login is the third, which is the
    // client 3 looked for in the server's output.
    startClient(port, kPassword);
    ASSERT_TRUE(framesUntil("net_demo.state == 'logged in'"));
    RawPlayer again(port);
    ASSERT_TRUE(again.login("guest", kPassword));
    EXPECT_TRUE(first.closedByServer()) << server.Output();
    // On a connection that stays open this waits out its time limits before it can answer false.
    EXPECT_FALSE(again.closedByServer()) << "the newer login plays on";
    EXPECT_EQ(server.Stop(), 0);
    EXPECT_TRUE(server.Output().find("\"guest\" logged in again from client 3") != std::string::npos) << server.Output();
}

TEST_F(DemoServerTest, LoginsAreCheckedAgainstTheConfiguredPassword)
{
    struct Case {
        const char* configured;
        const char* given;
        const char* state;
    };
    // The wrong passwords are the right one with a character added, and an empty one. A server
    // configured with an empty password refuses the login instead of letting everyone in. The last
    // pair matches and shows that the refusals come from the check.
    for (const Case& c : {Case{kPassword, "correct horse!", "login refused"}, Case{kPassword, "", "login refused"},
                          Case{"", kPassword, "login refused"}, Case{kPassword, kPassword, "logged in"}}) {
        SCOPED_TRACE(std::string(c.configured) + " / " + c.given);
        ServerProcess server({"--interval", "0"}, {{"DEMO_SERVER_PASSWORD", c.configured}});
        const uint16_t port = server.WaitForPort();
        ASSERT_NE(port, 0) << server.Output();
        // The script's table lives on across the cases, so the history has to be emptied, while
        // the server is a new process each time.
        run("net_demo.history = {}");
        // Capturing starts before the client does, so the lines logged during connecting and login
        // are covered too.
        engine::LogCapture clientLog;
        startClient(port, c.given);
        ASSERT_TRUE(framesUntil(std::string("net_demo.state == '") + c.state + "'")) << history();
        // The client stops before its server, so the next case starts from a client that is not
        // connected.
        run("net_demo.stop()");
        EXPECT_EQ(server.Stop(), 0);
        // The word horse is part of each password used here that is not empty, the refused one
        // included, so one search covers them.
        for (const std::string& line : clientLog.lines())
            EXPECT_EQ(line.find("horse"), std::string::npos) << "a password in the client's log: " << line;
        EXPECT_EQ(server.Output().find("horse"), std::string::npos) << "a password in the server's log";
    }
}

TEST_F(DemoServerTest, AClientWhoseStreamCannotBeFramedIsDropped)
{
    // No password is configured because this client does not get as far as a login.
    ServerProcess server({"--interval", "0"}, {});
    const uint16_t port = server.WaitForPort();
    ASSERT_NE(port, 0) << server.Output();
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    sockettest::Peer client(fd);
    // The length 3 is given because the data begins with a zero byte. The server must end the
    // connection over these bytes instead of waiting for more.
    ASSERT_TRUE(client.send(std::string("\x00\x03\x00", 3)));
    EXPECT_TRUE(client.seesEndOfStream());
    EXPECT_EQ(server.Stop(), 0);
}

TEST_F(DemoServerTest, CommandLine)
{
    struct Case {
        std::vector<std::string> arguments;
        int exitStatus;
        const char* printed;
    };
    // Wrong arguments end with 2, a spawn file that cannot be read with 1. The last case shows
    // that a valid option in front does not hide an unknown one behind it.
    const Case cases[] = {
        {{"--help"}, 0, "usage: demo_server"},
        {{"--port", "70000"}, 2, "not a port: 70000"},
        {{"--host", "0.0.0.0"}, 2, "only a loopback address is served: 0.0.0.0"},
        {{"--interval"}, 2, "missing value after: --interval"},
        {{"--verbose", "1"}, 2, "unknown option: --verbose"},
        {{"--bogus"}, 2, "unknown option: --bogus"},
        {{"--spawns", "no-such-file.json"}, 1, "cannot read no-such-file.json"},
        {{"--port", "1", "--bogus"}, 2, "unknown option: --bogus"},
    };
    for (const Case& c : cases) {
        ServerProcess tool(c.arguments, {});
        // Wait, not Stop: the program has to end by itself in each of these cases.
        EXPECT_EQ(tool.Wait(), c.exitStatus) << c.arguments[0];
        EXPECT_NE(tool.Output().find(c.printed), std::string::npos) << tool.Output();
    }
}

TEST_F(DemoServerTest, AnAddressThatCannotBeReadIsNamedWhenTheDemoStaysOffline)
{
    struct Case {
        const char* address; // null: not set
        bool starts;
        const char* shown;
    };
    // An empty value counts as not set. The ports 99999 and 0 lie outside 1 to 65535. The last
    // address is well formed, so the demo starts connecting whether or not anything listens there.
    const Case cases[] = {
        {nullptr, false, "set DEMO_SERVER to the address"},
        {"", false, "set DEMO_SERVER to the address"},
        {"localhost", false, "DEMO_SERVER 'localhost' is no HOST:PORT address"},
        {"127.0.0.1:", false, "DEMO_SERVER '127.0.0.1:' is no HOST:PORT address"},
        {"127.0.0.1:99999", false, "DEMO_SERVER '127.0.0.1:99999' is no HOST:PORT address"},
        {"127.0.0.1:0", false, "DEMO_SERVER '127.0.0.1:0' is no HOST:PORT address"},
        {"127.0.0.1:1", true, "connecting"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address ? c.address : "(not set)");
        // The environment belongs to the whole test process, so each case sets or removes the
        // variable itself instead of relying on the one before.
        if (c.address)
            setenv("DEMO_SERVER", c.address, 1);
        else
            unsetenv("DEMO_SERVER");
        // Capturing covers just this call, so the text checked below is what the script printed
        // for this address.
        testing::internal::CaptureStdout();
        EXPECT_EQ(holds("net_demo.startFromEnvironment()"), c.starts);
        const std::string printed = testing::internal::GetCapturedStdout();
        EXPECT_NE(printed.find(c.shown), std::string::npos) << printed;
        // Ends the connection attempt so that it does not reach into what runs next.
        if (c.starts)
            run("net_demo.stop()");
    }
    // Leaves no address behind for tests that run later in this process.
    unsetenv("DEMO_SERVER");
}
