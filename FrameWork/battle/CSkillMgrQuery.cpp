// The scripts' planning queries of the skill runner: how far a skill locks on, who stands in its
// reach, whether a target can be hit, and the plain values of the skill table.
#include "FrameWork/battle/CSkillMgr.h"

#include "FrameWork/FW_FrameWork/ArrayDelegate.h"
#include "FrameWork/battle/SkillHitSearch.h"
#include "FrameWork/chara/CChara.h"
#include "FrameWork/chara/CCharaMgr.h"

#include <cmath>
#include <numeric>

namespace {

// A lock range derived from the first step that comes to nothing.
constexpr int kFallbackLockRange = 64;
// A target counts as in reach this many pixels inside the lock range.
constexpr int kHitTargetMargin = 10;

int distanceBetween(const CChara& from, const CChara& to)
{
    return skillhit::truncatedDistance(float(to.GetWorldPosX() - from.GetWorldPosX()),
                                       float(to.GetWorldPosY() - from.GetWorldPosY()));
}

engine::Vec2 positionOf(const CChara& chara)
{
    return engine::Vec2(float(chara.GetWorldPosX()), float(chara.GetWorldPosY()));
}

// Everyone in the tile disk but the caster, in identifier order, then the player by its distance
// unless the caster is a dummy or the player itself.
ArrayDelegate* collectInReach(const CChara& caster, int casterType, int range, const CSkillData& skill,
                                     engine::Vec2 centre, float tileRadius)
{
    // The cap follows the skill's own lockRange field, not the derived or scaled range, so a skill
    // with lockRange 0 gets the small cap however far it reaches.
    int cap = skillhit::candidateCap(skill.lockRange);
    // Keeps one place for the player appended below, so 9 or 29 candidates plus the player stay
    // within the cap of 10 or 30.
    if (casterType != CHARA_ID::kRoleType)
        --cap;
    SkillHitCandidates candidates;
    // The range sets the square of tiles that is looked at, and tileRadius the disk kept inside
    // it.
    skillhit::searchTileDisk(centre, float(range), tileRadius, cap, skillhit::searchMode(casterType), candidates);
    CCharaMgr* charas = CCharaMgr::getInstance();
    // Created before the loop, so a search that finds nobody still returns an empty array; null
    // from the public queries means that a skill, caster, step or range was missing.
    auto* array = new ArrayDelegate();
    for (const CHARA_ID& id : candidates) {
        // An identifier that no longer resolves to a character is skipped.
        CChara* chara = charas->GetChara(id.type, id.index);
        if (chara && chara != &caster)
            array->addObject(chara);
    }
    CChara* role = charas->GetRole();
    // Measured from the caster in pixels, even when the disk centre has been moved away from it.
    // The comparison is strict, so a player at exactly the range is left out.
    if (role && role != &caster && casterType != CHARA_ID::kDummyType && distanceBetween(caster, *role) < range)
        array->addObject(role);
    return array;
}

} // namespace

// Gives the reach in pixels that the other queries here build on; 0 means no reach, and they stop
// on it. Force lets a skill with lockType 0 through, which otherwise yields 0.
int CSkillMgr::GetSkillLockRange(int skillId, bool force, int charType, int64_t charIndex) const
{
    float scale = 1.0f;
    // A zero type, a zero index or a character that is not found leaves the scale at 1.
    if (playerSkillScale && charType != 0 && charIndex != 0)
        if (const CChara* chara = CCharaMgr::getInstance()->GetChara(charType, charIndex))
            scale = chara->GetGlobalScale();
    const CSkillData* skill = data.GetSkillData(skillId);
    if (!skill || (skill->lockType == 0 && !force))
        return 0;
    int range = skill->lockRange;
    // A stored lock range wins; only a zero is replaced by one worked out from the first step, and
    // without steps the answer stays 0.
    if (range == 0) {
        if (skill->steps.empty())
            return 0;
        // The dash, the first area's offset and radius, and the way the area travels in its life.
        const ATTACK_RADIO_INFO& first = skill->steps.front();
        // For example, moveDist 100, offset 40, radius 60 and speed 200 over a duration of 0.5
        // give 200 + 100 = 300.
        range = int(std::trunc(float(skill->moveDist + first.offsetDist + first.radius) +
                               float(first.moveSpeed) * first.duration));
        if (range == 0)
            range = kFallbackLockRange;
    }
    // Scaling comes last, so it also applies to the fallback: 64 at a scale of 0.5 becomes 32.
    return int(std::trunc(float(range) * scale));
}

ArrayDelegate* CSkillMgr::GetSkillHitArray(int casterType, int64_t casterIndex, int skillId) const
{
    const CSkillData* skill = data.GetSkillData(skillId);
    const CChara* caster = CCharaMgr::getInstance()->GetChara(casterType, casterIndex);
    if (!skill || !caster)
        return nullptr;
    // Forced, so a skill with lockType 0 can still be searched with.
    const int range = GetSkillLockRange(skillId, true, casterType, casterIndex);
    if (range == 0)
        return nullptr;
    float tileRadius = float(range) / skillhit::kTilePixels;
    // Trims one tile from the disk, but only above two tiles: 5 becomes 4 and 2.5 becomes 1.5,
    // while 2 stays 2. The square and the player's distance test keep the full range.
    if (tileRadius > 2)
        tileRadius -= 1;
    return collectInReach(*caster, casterType, range, *skill, positionOf(*caster), tileRadius);
}

// Searches around the place where the first step lands instead of around the caster, so a skill
// without steps has no answer.
ArrayDelegate* CSkillMgr::GetSkillDirHitArray(int casterType, int64_t casterIndex, int skillId) const
{
    const CSkillData* skill = data.GetSkillData(skillId);
    const CChara* caster = CCharaMgr::getInstance()->GetChara(casterType, casterIndex);
    if (!skill || !caster || skill->steps.empty())
        return nullptr;
    const int range = GetSkillLockRange(skillId, true, casterType, casterIndex);
    if (range == 0)
        return nullptr;
    const ATTACK_RADIO_INFO& first = skill->steps.front();
    // The facing angle and the first step's offsets turn the caster's position into the centre of
    // the disk.
    const engine::Vec2 centre = GetExecPosInfo(caster, positionOf(*caster), caster->GetFaceAngle(), first.offsetDist,
                                               first.offsetAngle, first.height);
    // Here the disk takes the first step's radius untrimmed, while the lock range still bounds the
    // square and the player's distance.
    return collectInReach(*caster, casterType, range, *skill, centre, float(first.radius) / skillhit::kTilePixels);
}

// Tests distance alone, from the caster's position, without regard to facing, tiles or the
// candidate cap.
bool CSkillMgr::CheckSkillHitTarget(int casterType, int64_t casterIndex, int skillId, int targetType,
                                    int64_t targetIndex) const
{
    const CCharaMgr* charas = CCharaMgr::getInstance();
    const CChara* caster = charas->GetChara(casterType, casterIndex);
    const CChara* target = charas->GetChara(targetType, targetIndex);
    if (!data.IsSkillDataExsit(skillId) || !caster || !target)
        return false;
    const int range = GetSkillLockRange(skillId, true, casterType, casterIndex);
    // With a range of 64 a target at 53 pixels is in reach and one at 54 is not. A range of 10 or
    // less reaches nobody, since a distance is never negative.
    return range != 0 && distanceBetween(*caster, *target) < range - kHitTargetMargin;
}

int CSkillMgr::GetSkillFirstRangeDist(const CSkillData* skill) const
{
    return skill && !skill->steps.empty() ? skill->steps.front().offsetDist : 0;
}

// Like the other single-value queries below, answers 0 for an unknown skill, which a caller cannot
// tell from a stored 0.
int CSkillMgr::GetSkillMoveDist(int skillId) const
{
    const CSkillData* skill = data.GetSkillData(skillId);
    return skill ? skill->moveDist : 0;
}

int CSkillMgr::GetSkillHitbackDist(int skillId) const
{
    const CSkillData* skill = data.GetSkillData(skillId);
    return skill ? skill->hitbackDist : 0;
}

int CSkillMgr::GetSkillHitStay(int skillId) const
{
    const CSkillData* skill = data.GetSkillData(skillId);
    return skill ? skill->hitStay : 0;
}

int CSkillMgr::GetSkillLockType(int skillId) const
{
    const CSkillData* skill = data.GetSkillData(skillId);
    return skill ? skill->lockType : 0;
}

int CSkillMgr::GetSkillHoldTimeAct(int skillId) const
{
    const CSkillData* skill = data.GetSkillData(skillId);
    return skill ? skill->holdTimeAct : 0;
}

int CSkillMgr::GetSkillHoldTimeMove(int skillId) const
{
    const CSkillData* skill = data.GetSkillData(skillId);
    if (!skill)
        return 0;
    // A stored -1 means that the move hold time follows the act hold time; any other value, 0
    // included, is used as it is.
    return skill->holdTimeMove == -1 ? skill->holdTimeAct : skill->holdTimeMove;
}

void CSkillMgr::GetSkillHoldTime(int skillId, int& act, int& move) const
{
    act = GetSkillHoldTimeAct(skillId);
    move = GetSkillHoldTimeMove(skillId);
}

int CSkillMgr::GetSkillHitCount(int skillId) const
{
    const CSkillData* skill = data.GetSkillData(skillId);
    if (!skill)
        return 0;
    // Adds up the hits of all steps, so steps with 2, 1 and 3 hits give 6, and a skill without
    // steps gives 0.
    return std::accumulate(skill->steps.begin(), skill->steps.end(), 0,
                           [](int sum, const ATTACK_RADIO_INFO& step) { return sum + step.hitCount; });
}

void CSkillMgr::GetSkillPreviewRange(int skillId, int& range1, int& range2, int& range3) const
{
    const CSkillData* skill = data.GetSkillData(skillId);
    // All three outputs are written even for an unknown skill, so the caller never keeps old
    // values.
    range1 = skill ? skill->previewRange1 : 0;
    range2 = skill ? skill->previewRange2 : 0;
    range3 = skill ? skill->previewRange3 : 0;
}

std::vector<float> CSkillMgr::GetSkillPreviewRangeInfo(int skillId) const
{
    const CSkillData* skill = data.GetSkillData(skillId);
    // The -1 in front marks an unknown skill, which the three-output form above reports as zeros.
    if (!skill)
        return {-1, 0, 0};
    return {float(skill->previewRange1), float(skill->previewRange2), float(skill->previewRange3)};
}
