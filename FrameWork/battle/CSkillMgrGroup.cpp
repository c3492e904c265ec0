// The group skill: one skill the player strikes at several targets in turn. Each strike is a
// skill of its own that can hit only its target; the next follows a short while after the strike
// has done damage, or after a longer wait that ends in a forced damage call.
#include "FrameWork/battle/CSkillMgr.h"

#include "FrameWork/FW_FrameWork/ArrayDelegate.h"
#include "FrameWork/FW_GameScene/CGameMap.h"
#include "FrameWork/battle/SkillHitSearch.h"
#include "FrameWork/chara/CChara.h"
#include "FrameWork/chara/CCharaMgr.h"
#include "engine/base/Log.h"
#include "engine/script/ScriptCall.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

// One target: the fewest strikes, and the ring of strike points around it.
constexpr int kSingleTargetStrikes = 3;
constexpr int kRingPositions = 7;
constexpr int kRingStep = 3;
constexpr float kRingRadius = 250.0f;
// Several targets: each strike lands this far short of its target.
constexpr int kShortOfTarget = 50;

struct Ranked {
    CHARA_ID id;
    int distance;
};

// The characters of the array by their distance to the player, nearest first; equal distances
// keep the array's order.
std::vector<Ranked> rankByDistance(const ArrayDelegate& characters, const CChara& player)
{
    std::vector<Ranked> ranked;
    for (int i = 0; i < characters.count(); ++i) {
        const auto* chara = dynamic_cast<const CChara*>(characters.objectAtIndex(i));
        if (!chara)
            continue;
        const int distance = skillhit::truncatedDistance(float(chara->GetWorldPosX() - player.GetWorldPosX()),
                                                         float(chara->GetWorldPosY() - player.GetWorldPosY()));
        ranked.push_back({CHARA_ID(chara->GetCharTypeID(), chara->GetIndex()), distance});
    }
    std::stable_sort(ranked.begin(), ranked.end(),
                     [](const Ranked& a, const Ranked& b) { return a.distance < b.distance; });
    return ranked;
}

// Nearest, farthest, second nearest, second farthest, ...: each once, at most count of them; a
// longer sequence repeats the picks from the start.
std::vector<CHARA_ID> strikeOrder(const std::vector<Ranked>& ranked, int count)
{
    const int n = int(ranked.size());
    std::vector<CHARA_ID> strikes;
    strikes.reserve(size_t(count));
    int near = 0, far = n - 1;
    for (int j = 0; j < count && j < n; ++j)
        strikes.push_back(j % 2 == 0 ? ranked[size_t(near++)].id : ranked[size_t(far--)].id);
    for (int j = n; j < count; ++j)
        strikes.push_back(strikes[size_t(j % n)]);
    return strikes;
}

// Where the strike at target lands: around a single target on a ring visited in sevenths of a
// turn (0, 3, 6, 2, 5, 1, 4, counted from the direction player to target at the first strike);
// otherwise short of the target on the line from the player (behind the player when the target
// is nearer than that).
engine::Vec2 strikePoint(GROUP_SKILL_EXEC_INFO& group, const CChara& target, const CChara& player)
{
    const float tx = float(target.GetWorldPosX()), ty = float(target.GetWorldPosY());
    const float px = float(player.GetWorldPosX()), py = float(player.GetWorldPosY());
    if (group.singleTarget) {
        if (group.strikeIndex == 0)
            group.baseAngle = std::atan2(ty - py, tx - px);
        const float turn = float((group.strikeIndex * kRingStep) % kRingPositions) * 2 *
                           std::numbers::pi_v<float> / float(kRingPositions);
        const float a = turn + group.baseAngle;
        return engine::Vec2(std::trunc(tx + kRingRadius * std::cos(a)), std::trunc(ty + kRingRadius * std::sin(a)));
    }
    const float a = std::atan2(ty - py, tx - px);
    const float d = std::trunc(std::hypot(tx - px, ty - py)) - float(kShortOfTarget);
    return engine::Vec2(std::trunc(px + d * std::cos(a)), std::trunc(py + d * std::sin(a)));
}

// Ends the previous strike's skill and starts the next strike; a vanished target is passed over
// and the group moves on at the next frame.
void startNextStrike(CSkillMgr& mgr)
{
    GROUP_SKILL_EXEC_INFO& group = mgr.group;
    if (group.currentUid != 0)
        mgr.NotifySkill(group.currentUid, 0);
    CCharaMgr* charas = CCharaMgr::getInstance();
    const CHARA_ID target = group.strikes[size_t(group.strikeIndex)];
    const CChara* targetChara = charas->GetChara(target.type, target.index);
    const CChara* player = charas->GetRole();
    if (!targetChara || !player) {
        if (!targetChara)
            engine::log("<CSkillMgr>group skill: strike %d passes over a target that is gone", group.strikeIndex);
        group.currentUid = -1;
        group.groupElapsed = 0;
        ++group.strikeIndex;
        return;
    }
    const engine::Vec2 aim = strikePoint(group, *targetChara, *player);
    const int px = player->GetWorldPosX(), py = player->GetWorldPosY();
    // Walking back from the strike point toward the player, the first free point.
    const engine::Vec2 free = CGameMap::instance()->getStraightPoint(px, py, int(aim.x), int(aim.y), 1, 0, false, false);
    group.currentUid = mgr.StartSubGroupSkill(group.groupSkillId, int(free.x), int(free.y), target, 0, 0);
    group.groupElapsed = 0;
    ++group.strikeIndex;
}

} // namespace

void CSkillMgr::StartRoleGroupSkill(int skillId, ArrayDelegate* characters, int strikes, float afterHitDelay,
                                    float noHitTimeout, int, int)
{
    if (group.groupRunning || !characters || characters->count() == 0)
        return;
    const CChara* player = CCharaMgr::getInstance()->GetRole();
    if (!player) {
        engine::log("<CSkillMgr>StartRoleGroupSkill: no player to strike with");
        return;
    }
    const std::vector<Ranked> ranked = rankByDistance(*characters, *player);
    if (ranked.empty()) {
        engine::log("<CSkillMgr>StartRoleGroupSkill: no character among the targets");
        return;
    }
    const int n = int(ranked.size());
    group.strikeCount = strikes > 0 ? strikes : n;
    group.currentUid = -1;
    group.strikeIndex = 0;
    group.groupElapsed = 0;
    group.singleTarget = false;
    group.baseAngle = 0;
    group.groupSkillId = skillId;
    group.afterHitDelay = afterHitDelay;
    group.noHitTimeout = noHitTimeout;
    if (n == 1) {
        group.singleTarget = true;
        group.strikeCount = std::max(group.strikeCount, kSingleTargetStrikes);
    }
    group.strikes = strikeOrder(ranked, group.strikeCount);
    group.groupRunning = true;
}

void CSkillMgr::UpdateGroupSkill(float dt)
{
    if (!group.groupRunning)
        return;
    group.groupElapsed += dt;
    if (group.strikeIndex >= group.strikeCount) {
        group.groupRunning = false;
        return;
    }
    if (group.currentUid != -1) {
        if (IsSkillAlreadyDamage(group.currentUid)) {
            if (!(group.groupElapsed > group.afterHitDelay))
                return;
        } else {
            if (!(group.groupElapsed > group.noHitTimeout))
                return;
            const CHARA_ID target = group.strikes[size_t(group.strikeIndex - 1)];
            const CChara* player = CCharaMgr::getInstance()->GetRole();
            SKILL_DAMAGE_INFO info;
            info.attackerType = player ? player->GetCharTypeID() : CHARA_ID::kRoleType;
            info.attackerIndex = player ? player->GetIndex() : -1;
            info.targetType = target.type;
            info.targetIndex = target.index;
            info.uid = group.currentUid;
            info.skillId = group.groupSkillId;
            ExecDamage(info);
        }
    }
    startNextStrike(*this);
}

int CSkillMgr::StartSubGroupSkill(int skillId, int x, int y, CHARA_ID target, int userParam1, int userParam2)
{
    const CSkillData* skill = data.GetSkillData(skillId);
    const CChara* player = CCharaMgr::getInstance()->GetRole();
    if (!skill || !player)
        return -1;
    const int uid = TakeRoleSkillUid();
    if (uid == -1)
        return -1;
    CSkillExecInfo* strike = StartSkillPtr({.uid = uid, .skill = skill, .casterType = player->GetCharTypeID(),
                                            .casterIndex = player->GetIndex(), .x = x, .y = y, .checkDamage = true,
                                            .uidOwned = true, .userParam1 = userParam1, .userParam2 = userParam2,
                                            .effectsEnabled = true});
    if (!strike) {
        // The slot of an id that never ran goes back at once.
        uidSlots.RemoveUniqueID((uid % 1000) / 10);
        return -1;
    }
    // The player dashes to the strike point (when the skill dashes), and only the strike's
    // target can be hit.
    strike->dashX = x;
    strike->dashY = y;
    strike->lockTarget = target;
    const engine::Vec2 tile = CGameMap::instance()->getTilePoint(x, y);
    engine::callScriptHandler(groupSkillHandler, uid, skillId, int(tile.x), int(tile.y), int(tile.x), int(tile.y));
    return uid;
}
