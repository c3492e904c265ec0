-- Damage on the village map: the damage hook turns every hit of a skill into a damage number that
-- floats up from the character hit, and confirms the hit (NotifySkillHit), which runs the skill's
-- on-hit actions and keeps the same character from being hit twice in one wave. Every few seconds
-- the hero also strikes the monster with a group skill: three strikes of "Slash" (skill 1001)
-- from points around it, each announced by the group hook.

local M = {}

local GROUP_SKILL = 1001
local GROUP_SECONDS = 7
local GROUP_STRIKES = 3
local MONSTER_TYPE, MONSTER_INDEX = 2, 1
local NUMBER_LAYER = 6

-- A number that rises from the map point (x, y) and fades away.
local function floatNumber(x, y, amount)
  local screen = CCamera:getInstance():convertWorldToScreen(x, y)
  local size = SmartResolution:sharedResolution():getScreenSize()
  local label = engine.Label:create(tostring(amount), "Arial", 22)
  label:setTextColor({r = 255, g = 220, b = 80, a = 255})
  label:setPosition(screen.x, size.height - screen.y + 48)
  CLayerManager:getInstance():GetLayer(NUMBER_LAYER):addChild(label, 10)
  label:runAction(engine.Sequence:create({
    engine.Spawn:create({engine.MoveBy:create(0.8, 0, 40), engine.FadeOut:create(0.8)}),
    engine.CallFunc:create(CLuaFunction:create(function() label:removeFromParent() end)),
  }))
end

-- The damage of one hit: the skill's knock-back and hit stay make heavier skills hurt more.
local function damageOf(hitback, stay)
  return 10 + math.floor(hitback / 4) + math.floor(stay / 20) + math.random(0, 9)
end

local function onDamage(_, _, targetType, targetIndex, uid, skillId, wave, _, _, hitback, stay)
  local target = CCharaMgr:getInstance():GetChara(targetType, targetIndex)
  if not target then
    return
  end
  local amount = damageOf(hitback, stay)
  require("assets.script.demo.monsters").onDamage(targetType, targetIndex, amount, skillId)
  floatNumber(target:GetWorldPosX(), target:GetWorldPosY(), amount)
  print(string.format("battle: skill %d (id %d) hit %d:%d for %d in wave %d", skillId, uid, targetType,
                      targetIndex, amount, wave))
  CSkillMgr:getInstance():NotifySkillHit(uid, targetType, targetIndex)
end

function M.start()
  local charas = CCharaMgr:getInstance()
  if not charas:GetRole() or not charas:GetChara(MONSTER_TYPE, MONSTER_INDEX) then
    return
  end
  local skills = CSkillMgr:getInstance()
  if not skills:IsSkillExsit(GROUP_SKILL) then
    skills:LoadSkillData()
  end
  skills:RegistScriptDamageFunc(CLuaFunction:create(onDamage))
  skills:RegistScriptGroupSkillFunc(CLuaFunction:create(function(uid, skillId, col, row)
    print(string.format("battle: group strike (id %d) of skill %d toward tile %d,%d", uid, skillId, col, row))
  end))

  local waited = 0
  CAppDelegate:getInstance():RegistScriptUpdate("battle.group", CLuaFunction:create(function(dt)
    waited = waited + dt
    if waited < GROUP_SECONDS then
      return
    end
    waited = 0
    local monster = charas:GetChara(MONSTER_TYPE, MONSTER_INDEX)
    if not monster then
      return
    end
    local targets = ArrayDelegate:new()
    targets:addObject(monster)
    skills:StartRoleGroupSkill(GROUP_SKILL, targets, GROUP_STRIKES)
    targets:release()
    print("battle: the hero starts a group skill on the monster")
  end))
end

return M
