-- The player's own character: drawn from its parts (body, weapon and hair of resource 1000), it
-- walks by path search to the map points it is sent to, unless the action gate holds it (a hit,
-- a skill being cast). A monster's hit holds it for a moment and plays its hit reaction; its hit
-- points come back slowly, and when they run out it goes down for a few seconds and stands up
-- again whole.

local M = {}

local ROLE_INDEX = 1        -- until the server names the player
local HIT_HOLD_MS = 400     -- a hit keeps the player from walking this long
local MAX_HP = 100
local REGEN_PER_SECOND = 4
local DOWN_SECONDS = 3
local ACTION_STAND, ACTION_DEAD = 0, 11

M.hp = MAX_HP
M.maxHp = MAX_HP

local role
local downFor = 0
local regen = 0
local net = require("assets.script.net_demo")

local function conditions()
  return CConditionMgr:getInstance()
end

-- Dresses a character as the player: body, weapon and hair, tinted by the caller.
function M.dress(chara)
  chara:SetResCode(0, 1000)
  chara:SetPart(0, 5)
  chara:SetPart(1, 5)
  chara:SetPart(2, 5)
  chara:SetAction(ACTION_STAND, false)
end

function M.role()
  return role
end

-- Creates the player's character at the map point (x, y).
function M.create(x, y)
  local mgr = CCharaMgr:getInstance()
  mgr:CreateRole()
  role = mgr:GetRole()
  role:SetIndex(ROLE_INDEX)
  M.dress(role)
  role:SetPos(x, y, true)
  return role
end

-- Once logged in the player's character carries the player's id, as the other clients know it.
function M.named(playerId)
  if role and playerId and playerId > 0 then
    role:SetIndex(playerId)
  end
end

function M.position()
  return role:GetWorldPosX(), role:GetWorldPosY()
end

function M.canMove()
  return conditions():IsMoveable()
end

-- Sends the player toward the map point (x, y) by path search; false when it may not move now
-- or no path leads there.
function M.walkTo(x, y)
  if not role then
    return false
  end
  if not M.canMove() then
    print(string.format("player: held, not walking to (%d, %d)", x, y))
    return false
  end
  local walking = role:RunAStarToPos(math.floor(x), math.floor(y), false)
  if walking and net.state == "logged in" then
    net.move(math.floor(x), math.floor(y))
  end
  print(string.format("player: to (%d, %d) %s", x, y, walking and "by path" or "refused"))
  return walking
end

function M.isWalking()
  return role ~= nil and role:isMoveing()
end

function M.isDown()
  return downFor > 0
end

-- A monster's hit of the given amount.
function M.onHit(amount)
  if not role or M.isDown() then
    return
  end
  conditions():mfHoldMoveTime(HIT_HOLD_MS)
  role:ToBeHit(true)
  M.hp = math.max(0, M.hp - amount)
  if M.hp == 0 then
    downFor = DOWN_SECONDS
    role:Stop()
    role:SetAction(ACTION_DEAD, false)
    conditions():mbDeath(true)
    print("player: down")
  end
end

-- Per frame: hit points come back, and a player who is down stands up again in time.
function M.update(dt)
  if not role then
    return
  end
  if downFor > 0 then
    downFor = downFor - dt
    if downFor <= 0 then
      downFor = 0
      M.hp = MAX_HP
      conditions():mbDeath(false)
      -- A dead character takes no new action until it is told it lives again.
      role:refreshRoleLive()
      role:SetAction(ACTION_STAND, false)
      print("player: up again")
    end
    return
  end
  regen = regen + dt * REGEN_PER_SECOND
  if regen >= 1 then
    M.hp = math.min(MAX_HP, M.hp + math.floor(regen))
    regen = regen - math.floor(regen)
  end
end

return M
