-- The game playing itself (gameclient --autoplay): it taps through the guide, strolls, fights
-- the monsters with the three buttons, goes through the jump point to the meadow and back, then
-- prints one summary line and ends the application. It walks by the same path a tap takes and
-- casts by the same path a button takes. Every step has its own time limit and the whole
-- session one more, so it always ends, online or offline.

local M = {}

local SESSION_SECONDS = 110 -- game time, after which the session ends whatever it is doing
local KILL_GOAL = 3
local ARRIVED = 40          -- map pixels: this near a point counts as there
local RETRY_SECONDS = 0.8   -- a walk that stopped short is sent again after this long
local SEARCH_RANGE = 100000 -- the fight looks for monsters anywhere on the map

local monsters = require("assets.script.demo.game.monsters")
local player = require("assets.script.demo.game.player")
local skillbar = require("assets.script.demo.game.skillbar")
local units = require("assets.script.demo.units")
local net = require("assets.script.net_demo")

local function distanceTo(x, y)
  local px, py = player.position()
  return math.sqrt((px - x) ^ 2 + (py - y) ^ 2)
end

local function currentMap()
  return CGameMap:getInstance():getCurrentMapId()
end

-- A walker that taps toward (x, y) until the player is there, tapping again when it stopped.
local function walker(game)
  local waited = RETRY_SECONDS
  return function(dt, x, y)
    if distanceTo(x, y) <= ARRIVED then
      return true
    end
    waited = waited + dt
    if not player.isWalking() and waited >= RETRY_SECONDS then
      waited = 0
      game.tap(x, y)
    end
    return false
  end
end

local function walkStep(name, seconds, where)
  return {
    name = name, seconds = seconds,
    begin = function(step, game) step.walk, step.x, step.y = walker(game), where() end,
    update = function(step, dt) return step.walk(dt, step.x, step.y) end,
  }
end

-- Taps the guide's button as soon as the guide is up, or goes on when there is none.
local guideStep = {
  name = "guide", seconds = 5,
  update = function(step, dt)
    step.time = (step.time or 0) + dt
    if skillbar.guideShown() and step.time >= 1 then
      skillbar.press(1)
    end
    return not skillbar.guideShown()
  end,
}

local MONSTER_TYPE = 2
local NO_MONSTERS_SECONDS = 4 -- a map without monsters this long has none to fight (spawns come late)

-- The boss: the living monster farthest from where the fight began, which on these maps is where
-- the boss keeps.
local function farthestMonster(x, y)
  local list = CCharaMgr:getInstance():GetCharaListByType(MONSTER_TYPE)
  local best, bestDistance
  for i = 0, list:count() - 1 do
    local chara = list:objectAtIndex(i)
    local cx, cy = chara:GetWorldPosX(), chara:GetWorldPosY()
    local d = (cx - x) ^ 2 + (cy - y) ^ 2
    -- The dying fade out for a while; nearest() only finds the living.
    if monsters.nearest(cx, cy, 1) and (not bestDistance or d > bestDistance) then
      best, bestDistance = chara, d
    end
  end
  list:release()
  return best
end

local function bossLeft()
  return monsters.bossAlive and monsters.bossAlive()
end

-- The monster to walk to: the nearest, or the boss once enough others have fallen.
local function prey(step)
  if monsters.killed() >= step.goal and bossLeft() then
    return farthestMonster(step.fromX, step.fromY)
  end
  local x, y = player.position()
  return monsters.nearest(x, y, SEARCH_RANGE)
end

-- Over when the goal is met and no boss is left, or when the map has had no monsters for a while.
local function fightIsOver(step, dt, goal)
  if not monsters.nearest then
    return true
  end
  if monsters.killed() >= goal and not bossLeft() then
    return true
  end
  step.empty = monsters.alive() == 0 and (step.empty or 0) + dt or 0
  return step.empty >= NO_MONSTERS_SECONDS
end

-- The first ready button whose skill has a monster in reach.
local function readyButtonWithTarget()
  for i = 1, #skillbar.SKILLS do
    if skillbar.isReady(i) and skillbar.targetOf(i) then
      return i
    end
  end
  return nil
end

-- Walks up to the monsters and strikes them with whichever button is ready, until kills more
-- monsters have fallen (and the boss, when the map has one).
local function fightStep(name, seconds, kills)
  return {
    name = name, seconds = seconds,
    begin = function(step, game)
      step.walk = walker(game)
      step.goal = monsters.killed and monsters.killed() + kills or 0
      step.fromX, step.fromY = player.position()
    end,
    update = function(step, dt)
      if fightIsOver(step, dt, step.goal) then
        return true
      end
      local button = CConditionMgr:getInstance():IsActable() and readyButtonWithTarget()
      if button then
        skillbar.press(button)
        return false
      end
      local target = not player.isDown() and prey(step)
      if target then
        step.walk(dt, target:GetWorldPosX(), target:GetWorldPosY())
      end
      return false
    end,
  }
end

-- Walks onto the current map's jump point until the map has changed.
local function jumpStep(name, seconds)
  return {
    name = name, seconds = seconds,
    begin = function(step, game)
      step.from, step.walk = currentMap(), walker(game)
      local id, x, y = units.jumpPoint(step.from)
      step.id, step.x, step.y = id, x, y
    end,
    update = function(step, dt)
      if step.id == 0 or currentMap() ~= step.from then
        return true
      end
      step.walk(dt, step.x, step.y)
      return false
    end,
  }
end

-- A point at an offset from where the player stands when the step begins.
local function offset(dx, dy)
  return function()
    local x, y = player.position()
    return x + dx, y + dy
  end
end

local function session()
  return {
    guideStep,
    walkStep("stroll east", 8, offset(160, -40)),
    walkStep("stroll back", 8, offset(-220, 80)),
    fightStep("fight", 60, KILL_GOAL),
    jumpStep("to the meadow", 25),
    walkStep("meadow stroll", 8, offset(200, 60)),
    fightStep("meadow fight", 15, 1),
    jumpStep("back to the village", 25),
  }
end

local function summary(game)
  local killed = monsters.killed and monsters.killed() or 0
  print(string.format("demo summary: monsters killed %d, maps visited %d, skills cast %d, messages sent %d, " ..
                      "received %d", killed, game.mapsVisited, skillbar.casts, net.sent or 0, net.received or 0))
end

function M.start(game)
  local steps = session()
  local index, stepTime, total, over = 0, 0, 0, false
  local step

  local function finish(reason)
    over = true
    print("autoplay: " .. reason)
    summary(game)
    CAppDelegate:getInstance():UnregistScriptUpdate("autoplay")
    engine.Director:getInstance():endMainLoop()
  end

  local function nextStep()
    index, stepTime = index + 1, 0
    step = steps[index]
    if step then
      print("autoplay: " .. step.name)
      if step.begin then
        step.begin(step, game)
      end
    end
  end

  nextStep()
  CAppDelegate:getInstance():RegistScriptUpdate("autoplay", CLuaFunction:create(function(dt)
    if over then
      return
    end
    total, stepTime = total + dt, stepTime + dt
    if total >= SESSION_SECONDS then
      finish("out of time")
      return
    end
    local done = step.update(step, dt)
    if not done and stepTime >= step.seconds then
      print("autoplay: " .. step.name .. " took too long, going on")
      done = true
    end
    if done then
      nextStep()
      if not step then
        finish("done")
      end
    end
  end))
end

return M
