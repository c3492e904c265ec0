-- The other players on the player's map, as the server reports them: each is a character of
-- type 1 indexed by its player id, dressed like the player with its own tint and its account
-- name over its head, walking by path search to every point the server says it went to, and
-- playing its skills where it cast them.

local M = {}

local OTHER_PLAYER = 1
local NAME_HEIGHT = 100 -- pixels above the feet
local TINTS = {{255, 170, 170}, {170, 255, 190}, {190, 190, 255}, {255, 240, 150}}

local player = require("assets.script.demo.game.player")
local net = require("assets.script.net_demo")

local shown = {} -- player id -> true while its character stands on the map

local function charas()
  return CCharaMgr:getInstance()
end

-- The server never names the player among the others; a reused id is no other player either.
local function isOther(id)
  return id ~= net.player and not charas():IsRole(OTHER_PLAYER, id)
end

local function appear(id, x, y, name)
  if not isOther(id) then
    return
  end
  local chara = charas():AddChara(OTHER_PLAYER, id)
  if not chara then
    return
  end
  player.dress(chara)
  local tint = TINTS[id % #TINTS + 1]
  chara:SetColor(tint[1], tint[2], tint[3])
  chara:SetPos(x, y, true)
  -- Named over its head, so it is not taken for a villager.
  local label = engine.Label:create(name or ("player " .. id), "Arial", 14)
  label:setPosition(0, NAME_HEIGHT)
  chara:addChild(label, 10)
  shown[id] = true
  print(string.format("others: player %d (%s) appears at (%d, %d)", id, name or "?", x, y))
end

local function moved(id, x, y)
  if not shown[id] then
    appear(id, x, y)
    return
  end
  local chara = charas():GetChara(OTHER_PLAYER, id)
  if chara and not chara:RunAStarToPos(x, y, false) then
    chara:SetPos(x, y, true)
  end
end

local function gone(id)
  if shown[id] then
    shown[id] = nil
    charas():DeleteChara(OTHER_PLAYER, id, true)
    print(string.format("others: player %d has gone", id))
  end
end

-- Their skills show on their characters; the server, not this client, decides what they hit.
local function cast(id, skillId, x, y)
  if shown[id] then
    CSkillMgr:getInstance():StartShowSkill(skillId, OTHER_PLAYER, id, x, y, 0, 0, false)
  end
end

local events = {appear = appear, moved = moved, gone = gone, cast = cast}

-- Handles a world event of the server when it is about other players; false otherwise.
function M.onWorld(event, ...)
  local handler = events[event]
  if not handler then
    return false
  end
  handler(...)
  return true
end

-- A new map: the other players of the last one are gone; the server names those of this one.
function M.clear()
  for id in pairs(shown) do
    gone(id)
  end
end

function M.count()
  local n = 0
  for _ in pairs(shown) do
    n = n + 1
  end
  return n
end

return M
