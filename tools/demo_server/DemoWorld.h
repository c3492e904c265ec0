#pragma once
// The demo's shared world: which player is on which map and where, and the monsters of each map
// with their hit points. Monsters come from a spawn table (a JSON file a game team edits); a
// monster killed comes back, as a new monster, a few state ticks later. The server decides hits
// and deaths, so two clients see the same fight.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace demoserver {

class Outbox;

struct SpawnPoint {
    int mapId = 0;
    int kind = 0;
    int x = 0, y = 0;
    int hp = 1;
    int respawnTicks = 5; // state ticks from the death to the next monster of this point
};

// The spawn file: {"spawns": [{"map": 1, "kind": 2, "x": 1200, "y": 1000, "hp": 30,
// "respawnTicks": 5}, ...]} (comments allowed). False with the reason when it cannot be used.
bool readSpawnFile(const std::string& path, std::vector<SpawnPoint>& out, std::string& error);

class DemoWorld {
public:
    explicit DemoWorld(std::vector<SpawnPoint> spawns = {});

    // The player arrives on a map (from none or another one): the others there see it appear,
    // it sees them and every living monster there; the old map's players see it go. Players are
    // shown with their account name, so a game can label them. Entering the map the player is
    // already on shows it everything there again, and the others see only a move.
    void Enter(int client, int playerId, const std::string& account, int mapId, int x, int y, Outbox& out);
    void Move(int client, int x, int y, Outbox& out);
    void Cast(int client, int skillId, int x, int y, Outbox& out);
    // Damage from 1 to kMaxDamage, on a living monster of the player's own map; anything else
    // is ignored (logged), since the client is not trusted with other maps or dead monsters.
    void Hit(int client, int monsterId, int damage, Outbox& out);
    void Leave(int client, Outbox& out);
    // One state tick: monsters whose respawn time has come appear again.
    void Tick(Outbox& out);

    int MapOf(int client) const;
    int LivingMonsters(int mapId) const;

private:
    struct Presence {
        int playerId = 0;
        std::string account;
        int mapId = 0; // 0: on no map yet
        int x = 0, y = 0;
    };
    struct Monster {
        size_t spawn = 0; // index into the spawn table
        int hp = 0;
    };

    void spawn(size_t point, Outbox& out);
    static std::string appearance(const Presence& player);
    // Every client on the map but `except`.
    void sendToMap(int mapId, const std::string& message, Outbox& out, int except = -1);

    std::vector<SpawnPoint> _spawns;
    std::map<int, Presence> _players;   // by client
    std::map<int, Monster> _monsters;   // living, by monster id
    std::multimap<int64_t, size_t> _respawns; // tick due -> spawn point
    int _nextMonsterId = 1;
    int64_t _tick = 0;
};

} // namespace demoserver
