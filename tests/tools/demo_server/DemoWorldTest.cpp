// The demo server's world rules, driven through its message handler with a recording outbox.

#include "tools/demo_server/DemoGame.h"
#include "tools/demo_server/DemoMessages.h"
#include "tools/demo_server/DemoProtocol.h"
#include "tools/demo_server/DemoWorld.h"

#include "FrameWork/net/MsgCoder.h"
#include "FrameWork/net/MsgDecoder.h"
#include "engine/base/Ref.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace demoserver;

namespace {

// What one client was sent, each message as "id: v1 v2 ...".
class RecordingOutbox : public Outbox {
public:
    // Messages pile up per client until take() empties the box, so a test has to take what it does
    // not want to compare later.
    void Send(int client, const std::string& message) override { sent[client].push_back(describe(message)); }
    void Close(int) override {}
    std::vector<int> Clients() const override { return clients; }

    // The messages since the last call.
    std::vector<std::string> take(int client) { return std::exchange(sent[client], {}); }

    // Filled by hand: Clients() reports exactly this list, so a test that connects another client
    // adds it here itself. A message sent to an unlisted client is still recorded.
    std::vector<int> clients;

private:
    // Turns the binary message back into text, so a failed comparison shows readable values. The
    // decoder is not told the layout: it takes each value as an integer, except the account that
    // closes kPlayerAppear. "1502: 2 300 400 player2" is three integers and one string.
    static std::string describe(const std::string& message)
    {
        engine::RefPtr<MsgDecoder> decoder(new MsgDecoder());
        // The RefPtr holds its own reference, so this gives up the one from new and leaves the
        // pointer as the sole owner.
        decoder->release();
        decoder->Decode(message);
        std::string text = std::to_string(decoder->GetProtocal()) + ":";
        const size_t values = decoder->GetNodeCount() - 1; // the end node too
        const bool named = decoder->GetProtocal() == kPlayerAppear; // ends with the account
        // For kPlayerAppear the loop stops one value early, after 3 of its 4, and leaves the
        // string for PopString. Popping has to follow the order in which the values were written.
        for (size_t value = 0; value + (named ? 1 : 0) < values; ++value)
            text += " " + std::to_string(decoder->PopInt());
        if (named)
            text += " " + decoder->PopString();
        return text;
    }

    std::map<int, std::vector<std::string>> sent;
};

// Builds a client message made of strings only, such as a login with account and password.
std::string message(uint16_t protocol, const std::vector<std::string>& strings)
{
    MsgCoder* coder = MsgCoder::GetInstance();
    // The coder is one shared instance, so values left from an earlier message would otherwise end
    // up in this one.
    coder->Reset();
    for (const std::string& text : strings)
        coder->PushString(text);
    uint32_t length = 0;
    const char* bytes = coder->ToBinary(protocol, 0, length);
    // Copied by length, because a binary message may hold zero bytes.
    return std::string(bytes, length);
}

// The tests count on monster ids given in this order: 1 on map 1, 2 on map 2. A monster that comes
// back takes the next free number, 3.
const std::vector<SpawnPoint> kSpawns = {
    {.mapId = 1, .kind = 7, .x = 1200, .y = 1000, .hp = 30, .respawnTicks = 2},
    {.mapId = 2, .kind = 9, .x = 500, .y = 400, .hp = 300, .respawnTicks = 0},
};

// Each test starts with three logged-in clients that are on no map yet and whose boxes are empty.
class DemoWorldTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (int client : {1, 2, 3}) {
            game.OnConnected(client);
            out.clients.push_back(client);
            // The accounts log in one after the other, so player ids equal client numbers, which
            // the expected messages below rely on.
            game.OnMessage(client, message(kLogin, {"player" + std::to_string(client), "pw"}), out);
            out.take(client);
        }
    }
    void send(int client, uint16_t protocol, std::initializer_list<int64_t> values)
    {
        game.OnMessage(client, ints(protocol, values), out);
    }

    DemoGame game{"pw", kSpawns};
    RecordingOutbox out;
};

using Messages = std::vector<std::string>;

} // namespace

// Follows three players over two maps. Entering works both ways: the newcomer is told who and what
// is there, and those already there are told of the newcomer.
TEST_F(DemoWorldTest, PlayersOnOneMapSeeEachOtherArriveMoveCastAndGo)
{
    send(1, kEnterMap, {1, 100, 200});
    EXPECT_EQ(out.take(1), (Messages{"1601: 1 7 1200 1000 30"})) << "the map's monster, nobody else yet";
    send(2, kEnterMap, {1, 300, 400});
    EXPECT_EQ(out.take(2), (Messages{"1502: 1 100 200 player1", "1601: 1 7 1200 1000 30"}));
    EXPECT_EQ(out.take(1), (Messages{"1502: 2 300 400 player2"}));
    send(3, kEnterMap, {2, 0, 0});
    EXPECT_EQ(out.take(3), (Messages{"1601: 2 9 500 400 300"})) << "another map: neither player, its own monster";

    // The mover gets its position back under another id (1402), while the others on the map get
    // 1504 with the player id in front.
    send(1, kMove, {110, 210});
    EXPECT_EQ(out.take(1), (Messages{"1402: 110 210 0"})) << "the mover's own acknowledgement";
    EXPECT_EQ(out.take(2), (Messages{"1504: 1 110 210"}));
    send(2, kCast, {4, 150, 250});
    EXPECT_EQ(out.take(1), (Messages{"1702: 2 4 150 250"}));
    EXPECT_TRUE(out.take(2).empty()) << "the caster is not told its own cast";
    EXPECT_TRUE(out.take(3).empty());

    // Changing maps is a departure for the old map and an arrival on the new one, so clients 1 and
    // 3 each hear one half of it.
    send(2, kEnterMap, {2, 10, 10});
    EXPECT_EQ(out.take(1), (Messages{"1503: 2"}));
    EXPECT_EQ(out.take(3), (Messages{"1502: 2 10 10 player2"}));
    EXPECT_EQ(out.take(2), (Messages{"1502: 3 0 0 player3", "1601: 2 9 500 400 300"}));
    game.OnDisconnected(3, out);
    EXPECT_EQ(out.take(2), (Messages{"1503: 3"}));
}

// Follows monster 1 from 30 hit points to its death and return. 1602 carries monster, hit points
// left and the player who hit; 1603 carries monster and killer.
TEST_F(DemoWorldTest, HitsLowerTheMonstersHitPointsUntilItDiesAndComesBackTicksLater)
{
    send(1, kEnterMap, {1, 0, 0});
    send(2, kEnterMap, {1, 0, 0});
    out.take(1);
    out.take(2);
    send(1, kHit, {1, 12});
    EXPECT_EQ(out.take(2), (Messages{"1602: 1 18 1"}));
    EXPECT_EQ(out.take(1), (Messages{"1602: 1 18 1"})) << "the attacker sees it too";
    // 50 is more than the 18 left after the first hit (30 - 12), and the result stops at 0 instead
    // of going below.
    send(2, kHit, {1, 50});
    EXPECT_EQ(out.take(1), (Messages{"1602: 1 0 2", "1603: 1 2"})) << "the killer is the last attacker";
    send(1, kHit, {1, 5});
    EXPECT_TRUE(out.take(1).empty()) << "a dead monster takes no hits";

    game.PushState(0, out);
    EXPECT_EQ(out.take(1), (Messages{"2001: 1 3 0"}));
    // respawnTicks is 2 on map 1, so the first push after the death brings only the state message
    // and the second adds the monster, with a new id and its full 30 hit points.
    game.PushState(0, out);
    EXPECT_EQ(out.take(1), (Messages{"2001: 2 3 0", "1601: 3 7 1200 1000 30"})) << "a new monster, two ticks on";
}

TEST_F(DemoWorldTest, HitsTheClientCannotMakeAreIgnored)
{
    send(1, kEnterMap, {1, 0, 0});
    out.take(1);
    // Each row breaks one rule and keeps the others, so an accepted hit points at the rule that
    // failed.
    const struct {
        int client;
        int64_t monster, damage;
        const char* why;
    } cases[] = {
        {1, 2, 10, "the monster is on another map"},
        {1, 99, 10, "no such monster"},
        {1, 1, 0, "no damage"},
        {1, 1, kMaxDamage + 1, "more than any skill does"},
        {3, 1, 10, "the attacker is on no map"},
    };
    for (const auto& c : cases) {
        send(c.client, kHit, {c.monster, c.damage});
        // Client 1 is looked at even when client 3 hits: it stands on monster 1's map and would
        // see the hit if it counted.
        EXPECT_EQ(out.take(1), Messages{}) << c.why;
    }
    // The limit itself is allowed, and the monster is still alive after the refused hits.
    send(1, kHit, {1, kMaxDamage});
    EXPECT_EQ(out.take(1), (Messages{"1602: 1 0 1", "1603: 1 1"}));
}

// Client 4 is connected but never logs in. Its requests get no answer, and they leave no player
// behind for client 1 to see on the map.
TEST_F(DemoWorldTest, TheWorldIsForLoggedInPlayersOnly)
{
    game.OnConnected(4);
    out.clients.push_back(4);
    send(4, kEnterMap, {1, 0, 0});
    send(4, kCast, {1, 0, 0});
    EXPECT_TRUE(out.take(4).empty());
    send(1, kEnterMap, {1, 0, 0});
    EXPECT_EQ(out.take(1), (Messages{"1601: 1 7 1200 1000 30"})) << "nobody else on the map";
}

TEST_F(DemoWorldTest, TwoPlayersBothSeeTheMonstersSpawnLoseHitPointsAndDie)
{
    send(1, kEnterMap, {1, 0, 0});
    send(2, kEnterMap, {1, 50, 60});
    // The box was not emptied between the two arrivals, so client 1 has its own entry's monster
    // first and player 2 after it.
    EXPECT_EQ(out.take(1), (Messages{"1601: 1 7 1200 1000 30", "1502: 2 50 60 player2"}));
    EXPECT_EQ(out.take(2), (Messages{"1502: 1 0 0 player1", "1601: 1 7 1200 1000 30"}));
    // Exactly the 30 hit points the monster has, so one hit kills it.
    send(2, kHit, {1, 30});
    game.PushState(0, out);
    game.PushState(0, out);
    for (int client : {1, 2})
        EXPECT_EQ(out.take(client), (Messages{"1602: 1 0 2", "1603: 1 2", "2001: 1 3 0", "2001: 2 3 0",
                                              "1601: 3 7 1200 1000 30"}))
            << "client " << client;
    game.OnDisconnected(2, out);
    EXPECT_EQ(out.take(1), (Messages{"1503: 2"}));
}

// One character per account: the others never see two characters under one player id.
TEST_F(DemoWorldTest, ASecondLoginOfAnAccountTakesOverAndClosesTheOlderConnection)
{
    // The base class ignores Close, so this one records which connections the game wants ended.
    class ClosingOutbox : public RecordingOutbox {
    public:
        void Close(int client) override { closed.push_back(client); }
        std::vector<int> closed;
    } closing;
    // The fixture logged its clients in through another outbox, so the new one has to be given the
    // list.
    closing.clients = out.clients;
    game.OnMessage(1, ints(kEnterMap, {1, 0, 0}), closing);
    game.OnMessage(2, ints(kEnterMap, {1, 0, 0}), closing);
    closing.take(2);
    game.OnConnected(4);
    // A fourth connection logs in with the account that client 1 is playing on map 1.
    game.OnMessage(4, message(kLogin, {"player1", "pw"}), closing);
    EXPECT_EQ(closing.closed, std::vector<int>{1});
    EXPECT_EQ(closing.take(4), (Messages{"1002: 0 1 0"})) << "the same player id";
    EXPECT_EQ(closing.take(2), (Messages{"1503: 1"})) << "the older character leaves";
    // Messages of the older connection may still come in after the takeover and must not move the
    // new character.
    game.OnMessage(1, ints(kMove, {5, 5}), closing);
    EXPECT_TRUE(closing.take(2).empty()) << "the older connection no longer plays";
    // The takeover does not carry the map over: the new connection has to enter one before the
    // others see it.
    game.OnMessage(4, ints(kEnterMap, {1, 7, 8}), closing);
    EXPECT_EQ(closing.take(2), (Messages{"1502: 1 7 8 player1"}));
    // The end of connection 1 comes after player 1 has passed to client 4, so removing by player
    // id alone would take the wrong character away.
    game.OnDisconnected(1, closing);
    EXPECT_TRUE(closing.take(2).empty()) << "the older connection's end takes nothing away";
}

// The others keep the character they already show and only move it, while the one who enters gets
// the whole list again.
TEST_F(DemoWorldTest, EnteringTheSameMapAgainIsAMoveForTheOthers)
{
    send(1, kEnterMap, {1, 0, 0});
    send(2, kEnterMap, {1, 50, 60});
    out.take(1);
    out.take(2);
    send(2, kEnterMap, {1, 70, 80});
    EXPECT_EQ(out.take(1), (Messages{"1504: 2 70 80"})) << "no leaving and arriving again";
    EXPECT_EQ(out.take(2), (Messages{"1502: 1 0 0 player1", "1601: 1 7 1200 1000 30"})) << "the map afresh";
}

TEST(SpawnFileTest, ReadsTheSpawnListAndNamesWhatItCannotUse)
{
    testsupport::TempDir dir;
    std::vector<SpawnPoint> spawns;
    std::string error;
    // The comment and the comma after the last entry are on purpose: the reader takes both. The
    // second spawn leaves out hp and respawnTicks to show their defaults, 1 and 5.
    const std::string good = dir.write("spawns.json", R"({
        // the village's wolves
        "spawns": [{"map": 1, "kind": 3, "x": 10, "y": 20, "hp": 40, "respawnTicks": 1},
                   {"map": 2, "kind": 4, "x": 30, "y": 40},]
    })");
    ASSERT_TRUE(readSpawnFile(good, spawns, error)) << error;
    ASSERT_EQ(spawns.size(), 2u);
    EXPECT_EQ(spawns[0].hp, 40);
    EXPECT_EQ(spawns[1].hp, 1);
    EXPECT_EQ(spawns[1].respawnTicks, 5) << "the defaults";

    // Each reason is a fragment of the expected message. Spawns are counted from 1 there, so the
    // first entry is "spawn 1".
    const struct {
        const char* text;
        const char* reason;
    } bad[] = {
        {"{\"spawns\": [", "at byte"},
        {"{\"monsters\": []}", "no \"spawns\" list"},
        {"{\"spawns\": [{\"map\": 1, \"kind\": 3, \"x\": 10}]}", "spawn 1 needs"},
        {"{\"spawns\": [{\"map\": 0, \"kind\": 3, \"x\": 10, \"y\": 1}]}", "spawn 1 needs"},
        {"{\"spawns\": [{\"map\": 1, \"kind\": 3, \"x\": 10, \"y\": 1, \"hp\": 0}]}", "spawn 1 needs"},
        {"{\"spawns\": [{\"map\": 1, \"kind\": 3, \"x\": \"10\", \"y\": 1}]}", "spawn 1 needs"},
    };
    for (const auto& c : bad) {
        // One entry beforehand, so a list cleared or partly filled by a failed read would show in
        // its size.
        spawns = {SpawnPoint{}};
        EXPECT_FALSE(readSpawnFile(dir.write("bad.json", c.text), spawns, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        EXPECT_EQ(spawns.size(), 1u) << "nothing replaced on failure";
    }
    EXPECT_FALSE(readSpawnFile(dir.str() + "missing.json", spawns, error));
    EXPECT_NE(error.find("cannot read"), std::string::npos);
}
