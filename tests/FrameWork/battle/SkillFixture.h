#pragma once
// Skills on a real map with real characters: an open 40 x 30 tile map, the player and other
// characters made through the character manager, skill records written to a skill file and read
// back by the skill manager's table, and a frame step that drives the managers as the frame loop
// does, on a clock the test drives.

#include "../chara/CharaArtFixture.h"
#include "FrameWork/battle/CSkillMgr.h"

#include <string>
#include <vector>

class CChara;

class SkillFixture : public CharaArtFixture {
protected:
    static constexpr int kRoleIndex = 7;

    void SetUp() override;
    void TearDown() override;

    static CSkillMgr& skills() { return *CSkillMgr::getInstance(); }
    // The player (index kRoleIndex) at a pixel position.
    CChara* role(int x, int y);
    CChara* chara(int type, int64_t index, int x, int y);
    // Packs effect art (every drawn direction) for the effect ids and writes ".wav" battle sounds
    // for the sound ids; once per test.
    void installArt(const std::vector<int>& effectIds, const std::vector<int>& soundIds = {});
    // Writes the records to a skill file and loads the manager's table from it.
    void install(const std::vector<CSkillData>& records);
    // One frame: the characters, the simple effects, the skills, the sounds, the advanced effects.
    void frame(float dt);
    void frames(int n, float dt);

    // A skill with the given hold time and steps.
    static CSkillData skill(int id, int holdTimeAct = 0, std::vector<ATTACK_RADIO_INFO> steps = {});
    static ATTACK_RADIO_INFO step(float startTime, float duration);
    static BIND_INFO bind(int type, std::vector<std::pair<int, int32_t>> params);
    // The run state of a step of a running skill (a blank one when it is not running).
    const ATTACK_RADIO_EXEC_INFO& area(int uid, int step);
    int32_t stepState(int uid, int step);
};
