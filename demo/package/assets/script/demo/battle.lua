-- The game's damage hook: every hit a skill's area finds comes here. The player's skills hurt
-- monsters (the monsters module keeps their hit points, or sends the hit to the server), the
-- monsters' skills hurt the player; everything else (a skill touching its own caster, a
-- villager, another player's character) is no hit. A hit shows its number floating up from the
-- character and is confirmed (NotifySkillHit), which runs the skill's on-hit actions and keeps
-- the same character from being hit twice in one wave.

local M = {}

local OTHER_PLAYER = 1    -- the other players' characters (the server decides what they hit)
local NUMBER_LAYER = 6
local MONSTER_NUMBER = {r = 255, g = 220, b = 80, a = 255}
local PLAYER_NUMBER = {r = 255, g = 90, b = 80, a = 255}

local monsters = require("assets.script.demo.game.monsters")

-- Told of every hit on the player: function(amount, attackerType, attackerIndex, skillId).
M.onPlayerHit = nil
M.hits = 0 -- hits the player's skills landed on monsters

-- A number that rises from the map point (x, y) and fades away.
function M.floatNumber(x, y, text, colour)
  local screen = CCamera:getInstance():convertWorldToScreen(x, y)
  local size = SmartResolution:sharedResolution():getScreenSize()
  local label = engine.Label:create(text, "Arial", 22)
  label:setTextColor(colour or MONSTER_NUMBER)
  label:setPosition(screen.x, size.height - screen.y + 48)
  CLayerManager:getInstance():GetLayer(NUMBER_LAYER):addChild(label, 10)
  label:runAction(engine.Sequence:create({
    engine.Spawn:create({engine.MoveBy:create(0.8, 0, 40), engine.FadeOut:create(0.8)}),
    engine.CallFunc:create(CLuaFunction:create(function() label:removeFromParent() end)),
  }))
end

-- The damage of one hit: the skill's knock-back and hit stay make heavier skills hurt more.
function M.damageOf(hitback, stay)
  return 10 + math.floor(hitback / 4) + math.floor(stay / 20) + math.random(0, 9)
end

local function isRole(charas, type, index)
  return charas:IsRole(type, index)
end

-- The player's skill touched (targetType, targetIndex): a hit when that is a monster.
local function playerHits(target, targetType, targetIndex, skillId, amount)
  if not monsters.onDamage or not monsters.onDamage(targetType, targetIndex, amount, skillId) then
    return false
  end
  M.hits = M.hits + 1
  M.floatNumber(target:GetWorldPosX(), target:GetWorldPosY(), tostring(amount), MONSTER_NUMBER)
  return true
end

-- A monster's skill touched the player.
local function monsterHits(target, attackerType, attackerIndex, skillId, amount)
  M.floatNumber(target:GetWorldPosX(), target:GetWorldPosY(), "-" .. amount, PLAYER_NUMBER)
  if M.onPlayerHit then
    M.onPlayerHit(amount, attackerType, attackerIndex, skillId)
  end
  return true
end

-- Whether the hit of the attacker on the target counts, and its reaction when it does.
function M.decide(attackerType, attackerIndex, targetType, targetIndex, skillId, amount)
  local charas = CCharaMgr:getInstance()
  local target = charas:GetChara(targetType, targetIndex)
  if not target then
    return false
  end
  local byRole = isRole(charas, attackerType, attackerIndex)
  local onRole = isRole(charas, targetType, targetIndex)
  if byRole == onRole or attackerType == OTHER_PLAYER then
    return false
  end
  if byRole then
    return playerHits(target, targetType, targetIndex, skillId, amount)
  end
  return monsterHits(target, attackerType, attackerIndex, skillId, amount)
end

local function onDamage(attackerType, attackerIndex, targetType, targetIndex, uid, skillId, _, _, _, hitback, stay)
  local amount = M.damageOf(hitback, stay)
  if M.decide(attackerType, attackerIndex, targetType, targetIndex, skillId, amount) then
    CSkillMgr:getInstance():NotifySkillHit(uid, targetType, targetIndex)
  end
end

-- Installs the hook; the skill table is loaded first, once.
function M.start()
  local skills = CSkillMgr:getInstance()
  if not skills:IsSkillExsit(2001) then
    skills:LoadSkillData()
  end
  skills:RegistScriptDamageFunc(CLuaFunction:create(onDamage))
end

return M
