#pragma once
// Hit detection on the skill fixture's world, with the map's walk grid read from a block file
// stored in the packs as the game reads it, characters that the grid sees at once, and a damage
// hook in the script VM that records every call's 16 arguments and their script types.

#include "SkillFixture.h"
#include "FrameWork/chara/CChara.h"

#include <string>
#include <vector>

// One call of the damage hook as the script saw it.
struct HookCall {
    std::vector<double> args;
    // The script type of every argument ("number", ...).
    std::vector<std::string> types;

    int waveSerial() const { return int(args[6]); }
    CHARA_ID target() const { return CHARA_ID(int(args[2]), int64_t(args[3])); }
};

class SkillHitFixture : public SkillFixture {
protected:
    static constexpr int kMapId = 1;
    static constexpr int kMapRes = 7;
    // An open field of this many tiles.
    static constexpr int kCols = 60, kRows = 40;

    void SetUp() override;
    void TearDown() override;

    // A stored character at a pixel point, standing on the grid at once.
    CChara* place(int type, int64_t index, int x, int y);
    // Moves a character and lets the grid see it.
    static void moveTo(CChara* chara, int x, int y);
    // The player at a pixel point.
    CChara* placePlayer(int64_t index, int x, int y);

    // Registers the recording damage hook; with confirm set it also confirms every hit at once
    // through the script API (NotifySkillHit).
    void recordHits(bool confirm = false);
    // The hook calls since the last take.
    std::vector<HookCall> takeHits();
    // Starts skillId on the caster at the point with a caller-chosen id (damage checks on).
    static void cast(int uid, int skillId, const CChara* caster, int x, int y);
};
