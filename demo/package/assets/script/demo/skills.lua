-- The player's skill on a timer: every few seconds the hero casts "Spark Strike" (skill 2001 of
-- skill_info_new.bin) at the monster beside it: the hero strikes, an aura and a sound start, and a
-- spark area with a nova flies toward the monster. The battle script's damage hook confirms each
-- hit, which runs the skill's on-hit camera shake.

local M = {}

local SKILL = 2001
local CAST_SECONDS = 3
local MONSTER_TYPE, MONSTER_INDEX = 2, 1

function M.start()
  local charas = CCharaMgr:getInstance()
  local role = charas:GetRole()
  local monster = charas:GetChara(MONSTER_TYPE, MONSTER_INDEX)
  if not role or not monster then
    return
  end
  local skills = CSkillMgr:getInstance()
  skills:LoadSkillData()
  CSoundMgr:getInstance():SetBattleSoundFormat(".wav")
  CAdvEffMgr:getInstance():LoadAdvEffData()

  local waited, cast = 0, -1
  CAppDelegate:getInstance():RegistScriptUpdate("skills.demo", CLuaFunction:create(function(dt)
    if cast ~= -1 and skills:IsSkillEnd(cast) then
      print(string.format("skills: skill %d (id %d) ended", SKILL, cast))
      cast = -1
    end
    waited = waited + dt
    if waited < CAST_SECONDS or cast ~= -1 then
      return
    end
    waited = 0
    cast = skills:StartRoleSkill(SKILL, monster:GetWorldPosX(), monster:GetWorldPosY(), 0, 0, 0, 0,
                                 MONSTER_TYPE, MONSTER_INDEX)
    print(string.format("skills: the hero casts skill %d (id %d)", SKILL, cast))
  end))
end

return M
