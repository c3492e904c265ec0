/*
 * Keeps the players' positions and the monsters' hit points, and tells the clients on a map about
 * each change there. Spawn points are fixed after construction; monsters refer to them by index
 * and live in a map that holds the living alone. A kill moves the point into a queue ordered by
 * due tick, and Tick takes it out again as a monster with a new id. Enter has to come before a
 * player's moves, casts and hits have any effect.
 */
#include "DemoWorld.h"

#include "DemoGame.h"
#include "DemoMessages.h"
#include "DemoProtocol.h"
#include "engine/base/Log.h"

#include <rapidjson/document.h>
#include <rapidjson/error/en.h>

#include <fstream>
#include <iterator>
#include <algorithm>

namespace demoserver {

namespace {

// A missing optional field leaves out at its default, but one that is present must be an integer,
// so "hp": 30.5 is refused even though hp may be left out.
bool readInt(const rapidjson::Value& record, const char* name, int& out, bool required)
{
    const auto member = record.FindMember(name);
    if (member == record.MemberEnd())
        return !required;
    if (!member->value.IsInt())
        return false;
    out = member->value.GetInt();
    return true;
}

bool readSpawn(const rapidjson::Value& record, SpawnPoint& point)
{
    // The object test comes first because FindMember needs an object. The range checks come last
    // and also cover defaults: a record without hp keeps 1 and passes. Map 0 is refused since it
    // stands for being on no map.
    return record.IsObject() && readInt(record, "map", point.mapId, true) &&
           readInt(record, "kind", point.kind, true) && readInt(record, "x", point.x, true) &&
           readInt(record, "y", point.y, true) && readInt(record, "hp", point.hp, false) &&
           readInt(record, "respawnTicks", point.respawnTicks, false) && point.mapId > 0 && point.hp > 0 &&
           point.respawnTicks >= 0;
}

} // namespace

bool readSpawnFile(const std::string& path, std::vector<SpawnPoint>& out, std::string& error)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        error = "cannot read " + path;
        return false;
    }
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    rapidjson::Document document;
    document.Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(text.c_str(), text.size());
    if (document.HasParseError()) {
        error = path + ": " + rapidjson::GetParseError_En(document.GetParseError()) + " at byte " +
                std::to_string(document.GetErrorOffset());
        return false;
    }
    // HasMember comes before the lookup, since rapidjson's operator[] asserts when the member is
    // missing.
    if (!document.IsObject() || !document.HasMember("spawns") || !document["spawns"].IsArray()) {
        error = path + ": no \"spawns\" list";
        return false;
    }
    std::vector<SpawnPoint> spawns;
    for (const auto& record : document["spawns"].GetArray()) {
        SpawnPoint point;
        if (!readSpawn(record, point)) {
            // Counts from 1: after two accepted records, the bad one is reported as spawn 3.
            error = path + ": spawn " + std::to_string(spawns.size() + 1) +
                    " needs integer map (> 0), kind, x and y, and a positive hp";
            return false;
        }
        spawns.push_back(point);
    }
    // Assigned once every record has passed, so a failure leaves the caller's list as it was.
    out = std::move(spawns);
    return true;
}

DemoWorld::DemoWorld(std::vector<SpawnPoint> spawns) : _spawns(std::move(spawns))
{
    // Each point starts with one living monster, with ids from 1 in table order. Nobody is on a
    // map yet, so nothing is sent.
    for (size_t point = 0; point < _spawns.size(); ++point)
        _monsters.emplace(_nextMonsterId++, Monster{point, _spawns[point].hp});
}

void DemoWorld::Enter(int client, int playerId, const std::string& account, int mapId, int x, int y, Outbox& out)
{
    // A client seen for the first time gets an entry with map 0, so no departure is announced for
    // it below.
    Presence& player = _players[client];
    const bool sameMap = player.mapId == mapId;
    // Sent while the entry still holds the old map and player id, which the assignment below
    // replaces.
    if (player.mapId != 0 && !sameMap)
        sendToMap(player.mapId, ints(kPlayerGone, {player.playerId}), out, client);
    player = Presence{playerId, account, mapId, x, y};
    // Telling the map again (a game may, on every change of scene) is only a move for the others;
    // the player still hears everything there, since its client starts the map afresh.
    sendToMap(mapId, sameMap ? ints(kPlayerMoved, {playerId, x, y}) : appearance(player), out, client);
    for (const auto& [other, presence] : _players) {
        if (other != client && presence.mapId == mapId)
            out.Send(client, appearance(presence));
    }
    // The current hit points are sent, not those of the spawn point, so a newcomer sees a fight as
    // it stands.
    for (const auto& [id, monster] : _monsters) {
        const SpawnPoint& point = _spawns[monster.spawn];
        if (point.mapId == mapId)
            out.Send(client, ints(kMonsterSpawn, {id, point.kind, point.x, point.y, monster.hp}));
    }
}

void DemoWorld::Move(int client, int x, int y, Outbox& out)
{
    const auto found = _players.find(client);
    if (found == _players.end() || found->second.mapId == 0)
        return;
    found->second.x = x;
    found->second.y = y;
    sendToMap(found->second.mapId, ints(kPlayerMoved, {found->second.playerId, x, y}), out, client);
}

void DemoWorld::Cast(int client, int skillId, int x, int y, Outbox& out)
{
    const auto found = _players.find(client);
    if (found == _players.end() || found->second.mapId == 0) {
        engine::log("demo_server: client %d cast on no map", client);
        return;
    }
    sendToMap(found->second.mapId, ints(kPlayerCast, {found->second.playerId, skillId, x, y}), out, client);
}

void DemoWorld::Hit(int client, int monsterId, int damage, Outbox& out)
{
    const auto player = _players.find(client);
    const auto monster = _monsters.find(monsterId);
    // The two end tests must stay in front, as the map comparison reads through both iterators. A
    // dead monster is no longer in the map, so a late hit on it ends here.
    if (player == _players.end() || monster == _monsters.end() ||
        _spawns[monster->second.spawn].mapId != player->second.mapId || damage < 1 || damage > kMaxDamage) {
        engine::log("demo_server: client %d: hit on monster %d (%d) ignored", client, monsterId, damage);
        return;
    }
    const int mapId = player->second.mapId;
    const int attacker = player->second.playerId;
    Monster& target = monster->second;
    // Stops at 0: a hit of 20 on a monster with 5 left reports 0, not -15.
    target.hp = std::max(0, target.hp - damage);
    sendToMap(mapId, ints(kMonsterHp, {monsterId, target.hp, attacker}), out);
    if (target.hp > 0)
        return;
    // Queued before the erase, which ends the life of target. A death at tick 12 with respawnTicks
    // 5 is due at 17; with 0, the monster returns on the next tick. The multimap lets several
    // points share a due tick.
    _respawns.emplace(_tick + _spawns[target.spawn].respawnTicks, target.spawn);
    _monsters.erase(monster);
    sendToMap(mapId, ints(kMonsterDied, {monsterId, attacker}), out);
}

void DemoWorld::Leave(int client, Outbox& out)
{
    const auto found = _players.find(client);
    if (found == _players.end())
        return;
    // Copied because the erase destroys the entry. A second Leave for the same client finds
    // nothing and sends nothing, which happens when a replaced login's connection finally drops.
    const Presence gone = found->second;
    _players.erase(found);
    if (gone.mapId != 0)
        sendToMap(gone.mapId, ints(kPlayerGone, {gone.playerId}), out);
}

void DemoWorld::Tick(Outbox& out)
{
    ++_tick;
    // The queue is sorted by due tick, so the loop can stop at the first entry still ahead.
    // Spawning queues nothing, so it always ends.
    while (!_respawns.empty() && _respawns.begin()->first <= _tick) {
        const size_t point = _respawns.begin()->second;
        _respawns.erase(_respawns.begin());
        spawn(point, out);
    }
}

void DemoWorld::spawn(size_t point, Outbox& out)
{
    const SpawnPoint& where = _spawns[point];
    // A fresh id keeps hits meant for the dead monster from landing on its successor.
    const int id = _nextMonsterId++;
    _monsters.emplace(id, Monster{point, where.hp});
    sendToMap(where.mapId, ints(kMonsterSpawn, {id, where.kind, where.x, where.y, where.hp}), out);
}

std::string DemoWorld::appearance(const Presence& player)
{
    return intsAndText(kPlayerAppear, {player.playerId, player.x, player.y}, player.account);
}

void DemoWorld::sendToMap(int mapId, const std::string& message, Outbox& out, int except)
{
    // The default exception of -1 matches no client of the server, whose ids start at 1, so
    // everyone on the map is told.
    for (const auto& [client, presence] : _players) {
        if (client != except && presence.mapId == mapId)
            out.Send(client, message);
    }
}

int DemoWorld::MapOf(int client) const
{
    const auto found = _players.find(client);
    // Uses find because operator[] would add an entry; an unknown client gives 0, the same as a
    // player on no map.
    return found == _players.end() ? 0 : found->second.mapId;
}

int DemoWorld::LivingMonsters(int mapId) const
{
    int count = 0;
    // Killed monsters are erased at once, so each entry found here is alive.
    for (const auto& [id, monster] : _monsters)
        count += _spawns[monster.spawn].mapId == mapId ? 1 : 0;
    return count;
}

} // namespace demoserver
