-- The monsters of the demo game. Each one is a character of type 2 driven by a behaviour tree of
-- bev_tree.bin (bevtree.lua walks it): it wanders near its spawn point, chases the player by path
-- when the player comes within sight, stops in reach and attacks with its monster skills (3001-
-- 3099 of skill_info_new.bin), flinches when hit and dies with a fade. The boss (kind 3) also
-- enrages and calls for help at half its hit points, and its death breaks the map picture.
--
-- Online (net_demo logged in) the server spawns the monsters and decides their hit points: a
-- hit is sent to it and its "hp" and "died" answers are shown. Offline the same monsters come
-- from the table below, which mirrors demo/server/spawns.json, and their hit points are kept here.
--
-- API for the game's scripts:
--   start()                     once, after the role exists
--   onMapEntered(mapId)         after every map load: the old map's monsters go, this map's come
--                               (online it tells the server the map, which sends them)
--   nearest(x, y, reach)        the nearest living monster character within reach pixels, or nil
--   onDamage(type, index, amount, skillId)  from the damage hook: true when the target is a
--                               monster of ours (the hit is applied; monster skills do not hurt
--                               monsters)
--   killed()                    monsters this player has killed
--   alive()                     living monsters on the current map
--   bossAlive()                 whether the boss of the current map lives
--   setTruce(on)                while on, the monsters do not see the player
--   update(dt)                  one frame; start() has the application call it

local bevtree = require("assets.script.demo.bevtree")
local mapbreak = require("assets.script.demo.mapbreak")
local net_demo = require("assets.script.net_demo")

local M = {}

local MONSTER_TYPE = 2
local ROLE_TYPE = 15
local DEAD_ACTION = 11
local FIRST_LOCAL_ID = 100001
local THINK_SECONDS = 0.25   -- every monster thinks four times a second ...
local THINK_GROUPS = 5       -- ... spread over the frames in this many groups
local OFFLINE_AFTER = 4      -- seconds without a login before the monsters are our own
local CORPSE_SECONDS = 1.5   -- the dead fade out over this time
local FIRST_SKILL, LAST_SKILL = 3001, 3099
-- Unique ids of the monsters' skills: a range of their own, far from the player's skills (the
-- caster's index times 1000) and from show skills (99999000 up).
local FIRST_SKILL_UID, SKILL_UIDS = 1500000000, 10000000
local SUMMON_RING = 64       -- pixels from the summoner to the monsters it calls
local CHASE_SHORT = 0.75    -- a chase ends this part of its stop distance from the player
local MAX_SENT_DAMAGE = 9999 -- the server takes hits of 1 to 9999
local REPORT_SECONDS = 10    -- how often the log tells how the fight goes

-- What a kind looks like and how it fights: its behaviour tree, hue (degrees turned from the
-- green of the monster art), size, speed and (offline) hit points. Kinds 1 and 2 are ordinary
-- monsters, 3 is the boss.
local KINDS = {
  [1] = { tree = 1, res = 1200, hue = 0, scale = 1.0, speed = 110, hp = 30 },
  [2] = { tree = 2, res = 1200, hue = 100, scale = 1.15, speed = 95, hp = 60 },
  [3] = { tree = 3, res = 1200, hue = 240, scale = 1.8, speed = 85, hp = 300, boss = true },
}
local ENRAGED_GROWTH = 1.15  -- an enraged monster swells by this much

-- The offline spawns, as in demo/server/spawns.json (respawn seconds = the server's state ticks).
local SPAWNS = {
  [1] = {
    { kind = 1, x = 1200, y = 1000, respawn = 8 },
    { kind = 1, x = 2000, y = 800, respawn = 8 },
    { kind = 2, x = 2400, y = 1150, respawn = 12 },
    { kind = 2, x = 3200, y = 1200, respawn = 12 },
    { kind = 3, x = 3700, y = 900, respawn = 60 },
  },
}

local state = {
  started = false,
  now = 0,
  startedAt = 0,
  mode = "waiting",   -- "waiting" for a login, "online" or "offline"
  map = 0,
  monsters = {},      -- id -> monster record
  respawns = {},      -- offline: { spawn, at } pending
  called = {},        -- { kind, x, y } summoned in this round of thinking
  nextLocalId = FIRST_LOCAL_ID,
  nextUid = 0,
  spawned = 0,
  kills = 0,
  reportAt = 0,
}

local function charas() return CCharaMgr:getInstance() end

local function charaOf(monster) return charas():GetChara(MONSTER_TYPE, monster.id) end

local function say(fmt, ...) print("monsters: " .. string.format(fmt, ...)) end

local function distance(ax, ay, bx, by)
  local dx, dy = ax - bx, ay - by
  return math.sqrt(dx * dx + dy * dy)
end

-- The player as the monsters see it: nil when there is none, it lies dead, or a truce holds.
local function targetRole()
  if state.truce then
    return nil
  end
  local role = charas():GetRole()
  if role and role:GetAction() ~= DEAD_ACTION then
    return role
  end
  return nil
end

---------------------------------------------------------------------------------------------
-- What the trees' conditions and actions mean for a monster (see bevtree.lua for the walking).
-- The blackboard of a monster: bb.monster (its record), bb.chara, bb.role (nil when there is
-- no player to fight), bb.x, bb.y, bb.rx, bb.ry, bb.dist (to the player), bb.now (seconds).

local COND = { PLAYER_WITHIN = 1, HP_BELOW = 2, FLAG_CLEAR = 3, CHANCE = 4 }
local ACT = { USE_SKILL = 1, CHASE = 2, WANDER = 3, IDLE = 4, SUMMON = 5, ENRAGE = 6, SET_FLAG = 7, FACE = 8 }

local SUCCESS, FAILURE, RUNNING = bevtree.SUCCESS, bevtree.FAILURE, bevtree.RUNNING

local conditions = {
  -- params: pixels
  [COND.PLAYER_WITHIN] = function(bb, p) return bb.role ~= nil and bb.dist <= p[1] end,
  -- params: percent of the full hit points
  [COND.HP_BELOW] = function(bb, p) return bb.monster.hp * 100 < bb.monster.maxHp * p[1] end,
  -- params: flag number (flags are set by SET_FLAG and live as long as the monster)
  [COND.FLAG_CLEAR] = function(bb, p) return not bb.monster.flags[p[1]] end,
  -- params: percent
  [COND.CHANCE] = function(_, p) return math.random(100) <= p[1] end,
}

local function nextSkillUid()
  local skills = CSkillMgr:getInstance()
  for _ = 1, SKILL_UIDS do
    state.nextUid = (state.nextUid + 1) % SKILL_UIDS
    local uid = FIRST_SKILL_UID + state.nextUid * 10
    if skills:IsSkillEnd(uid) then
      return uid
    end
  end
  return nil
end

local function face(bb)
  bb.chara:DirToPoint(bb.rx, bb.ry)
end

local useSkill = {
  -- params: skill id, reach in pixels, cooldown in milliseconds. Fails when the player is out of
  -- reach or the skill is cooling down; runs while the skill does.
  tick = function(bb, p, memory, first)
    local skills = CSkillMgr:getInstance()
    if not first then
      return skills:IsSkillEnd(memory.uid) and SUCCESS or RUNNING
    end
    local skill, reach, cooldown = p[1], p[2], p[3]
    local monster = bb.monster
    if not bb.role or bb.dist > reach or bb.now < (monster.cooldowns[skill] or 0) then
      return FAILURE
    end
    local uid = nextSkillUid()
    if not uid then
      return FAILURE
    end
    bb.chara:Stop()
    face(bb)
    skills:StartSkill(uid, skill, MONSTER_TYPE, monster.id, bb.rx, bb.ry, -1, -1, true, 0, 0, true, ROLE_TYPE,
                      bb.role:GetIndex())
    if skills:IsSkillEnd(uid) then
      return FAILURE
    end
    memory.uid = uid
    monster.cooldowns[skill] = bb.now + cooldown * monster.cooldownScale / 1000
    return RUNNING
  end,
}

local chase = {
  -- params: the distance to stop at (pixels), how often to look for a new path (ms, 500 when 0).
  tick = function(bb, p, memory)
    if not bb.role then
      return FAILURE
    end
    if bb.dist <= p[1] then
      bb.chara:Stop()
      face(bb)
      return SUCCESS
    end
    if bb.now >= (memory.repathAt or 0) then
      memory.repathAt = bb.now + (p[2] > 0 and p[2] or 500) / 1000
      -- To a point short of the player on this side, so the monster stops in front of it rather
      -- than walking into it between two thoughts.
      local short = p[1] * CHASE_SHORT / bb.dist
      local x = math.floor(bb.rx + (bb.x - bb.rx) * short)
      local y = math.floor(bb.ry + (bb.y - bb.ry) * short)
      if not bb.chara:RunAStarToPos(x, y, false) then
        return FAILURE
      end
    end
    return RUNNING
  end,
  halt = function(bb) bb.chara:Stop() end,
}

local wander = {
  -- params: radius around the spawn point (pixels), pause after each walk (ms).
  tick = function(bb, p, memory, first)
    local chara, monster = bb.chara, bb.monster
    if first then
      local angle, r = math.random() * 2 * math.pi, math.random(p[1] > 0 and p[1] or 1)
      local x, y = math.floor(monster.homeX + r * math.cos(angle)), math.floor(monster.homeY + r * math.sin(angle))
      memory.walking = chara:RunAStarToPos(x, y, false)
      memory.restUntil = nil
      return RUNNING
    end
    if memory.walking and chara:isMoveing() then
      return RUNNING
    end
    memory.walking = false
    memory.restUntil = memory.restUntil or bb.now + p[2] / 1000
    return bb.now >= memory.restUntil and SUCCESS or RUNNING
  end,
  halt = function(bb) bb.chara:Stop() end,
}

local idle = {
  -- params: milliseconds
  tick = function(bb, p, memory, first)
    if first then
      memory.untilTime = bb.now + p[1] / 1000
    end
    return bb.now >= memory.untilTime and SUCCESS or RUNNING
  end,
}

local spawnMonster -- below

local summon = {
  -- params: kind, how many. The called monsters do not come back when they die.
  tick = function(bb, p)
    local count = math.max(p[2], 1)
    for i = 1, count do
      local angle = 2 * math.pi * i / count
      local x = math.floor(bb.x + SUMMON_RING * math.cos(angle))
      local y = math.floor(bb.y + SUMMON_RING * math.sin(angle))
      -- Spawned after this round of thinking: the monster table is being walked.
      state.called[#state.called + 1] = { kind = p[1], x = x, y = y }
    end
    say("%d calls %d of kind %d", bb.monster.id, count, p[1])
    return SUCCESS
  end,
}

local enrage = {
  -- params: speed percent, cooldown percent (100 when 0). The monster swells and hurries.
  tick = function(bb, p)
    local monster = bb.monster
    local kind = KINDS[monster.kind]
    bb.chara:SetMoveSpeed(math.floor(kind.speed * p[1] / 100))
    bb.chara:SetScale(kind.scale * ENRAGED_GROWTH, kind.scale * ENRAGED_GROWTH)
    monster.cooldownScale = (p[2] > 0 and p[2] or 100) / 100
    say("%d is enraged", monster.id)
    return SUCCESS
  end,
}

local setFlag = {
  -- params: flag number
  tick = function(bb, p)
    bb.monster.flags[p[1]] = true
    return SUCCESS
  end,
}

local faceRole = {
  tick = function(bb)
    if not bb.role then
      return FAILURE
    end
    face(bb)
    return SUCCESS
  end,
}

local handlers = {
  conditions = conditions,
  actions = {
    [ACT.USE_SKILL] = useSkill, [ACT.CHASE] = chase, [ACT.WANDER] = wander, [ACT.IDLE] = idle,
    [ACT.SUMMON] = summon, [ACT.ENRAGE] = enrage, [ACT.SET_FLAG] = setFlag, [ACT.FACE] = faceRole,
  },
}

---------------------------------------------------------------------------------------------
-- Monsters appearing, thinking, being hit and dying.

local function dress(chara, kind)
  chara:SetResCode(MONSTER_TYPE, kind.res)
  chara:SetPart(0, 1)
  if kind.hue ~= 0 then
    chara:SetHSLColor(kind.hue, 0, 0)
  end
  chara:SetScale(kind.scale, kind.scale)
  chara:SetMoveSpeed(kind.speed)
end

-- A monster of `kind` with the given id at (x, y); hp nil means the kind's full hit points.
-- `spawn` is the offline spawn point it comes back to, nil for none.
spawnMonster = function(id, kindId, x, y, hp, spawn, online)
  local kind = KINDS[kindId]
  local tree = kind and bevtree.tree(kind.tree)
  if not tree then
    say("no kind %s or no tree for it: monster %d left out", tostring(kindId), id)
    return nil
  end
  local old = state.monsters[id]
  if old and not old.dead then
    return old -- told again (a second map entry): it is already here
  end
  if not old and charas():GetChara(MONSTER_TYPE, id) then
    say("character %d:%d belongs to another script: monster %d left out", MONSTER_TYPE, id, id)
    return nil
  end
  local chara = charas():AddChara(MONSTER_TYPE, id)
  dress(chara, kind)
  chara:SetPos(x, y, true)
  chara:SetAction(0, true)
  chara:SetDir(2)
  local full = kind.hp
  local monster = {
    id = id, kind = kindId, boss = kind.boss, hp = hp or full, maxHp = math.max(hp or full, full),
    homeX = x, homeY = y, spawn = spawn, online = online, dead = false, flags = {}, cooldowns = {},
    cooldownScale = 1, tree = tree, walker = bevtree.newState(),
    -- Spread over the frames: each group thinks on its own frame of the period.
    thinkAt = state.now + THINK_SECONDS * (state.spawned % THINK_GROUPS) / THINK_GROUPS,
  }
  monster.bb = { monster = monster, chara = chara, now = state.now, x = x, y = y, rx = 0, ry = 0, dist = math.huge }
  state.spawned = state.spawned + 1
  state.monsters[id] = monster
  return monster
end

local function think(monster, chara, role)
  local bb = monster.bb
  bb.chara, bb.role, bb.now = chara, role, state.now
  bb.x, bb.y = chara:GetWorldPosX(), chara:GetWorldPosY()
  if role then
    bb.rx, bb.ry = role:GetWorldPosX(), role:GetWorldPosY()
    bb.dist = distance(bb.x, bb.y, bb.rx, bb.ry)
  else
    bb.dist = math.huge
  end
  bevtree.tick(monster.tree, bb, handlers, monster.walker)
end

local function forget(monster)
  if state.monsters[monster.id] == monster then
    state.monsters[monster.id] = nil
  end
end

-- Stops what the monster's tree has running; a monster whose character is already gone has
-- nothing left to stop.
local function haltWalker(monster, chara)
  if chara then
    monster.bb.chara = chara
    bevtree.halt(monster.walker, handlers)
  else
    monster.walker = bevtree.newState()
  end
end

local function die(monster, byPlayer)
  if monster.dead then
    return
  end
  monster.dead = true
  monster.hp = 0
  monster.goneAt = state.now + CORPSE_SECONDS
  local chara = charaOf(monster)
  haltWalker(monster, chara)
  CSkillMgr:getInstance():StopUseSkill(MONSTER_TYPE, monster.id)
  if byPlayer then
    state.kills = state.kills + 1
  end
  if monster.spawn and not monster.online then
    state.respawns[#state.respawns + 1] = { spawn = monster.spawn, at = state.now + monster.spawn.respawn }
  end
  if not chara then
    return
  end
  chara:Stop()
  chara:SetAction(DEAD_ACTION, true)
  charas():FadeDeleteChara(MONSTER_TYPE, monster.id, CORPSE_SECONDS, true)
  say("%d (kind %d) dies%s", monster.id, monster.kind, byPlayer and ", killed by the player" or "")
  if monster.boss then
    mapbreak.breakAt(chara:GetWorldPosX(), chara:GetWorldPosY())
  end
end

local function flinch(monster)
  local chara = charaOf(monster)
  if chara and not monster.dead then
    chara:ToBeHit(true)
    chara:ToBeShake(200, true)
  end
end

local function clearMonsters()
  for id, monster in pairs(state.monsters) do
    local chara = charaOf(monster)
    haltWalker(monster, chara)
    if chara then
      charas():DeleteChara(MONSTER_TYPE, id, true)
    end
  end
  state.monsters, state.respawns, state.called = {}, {}, {}
end

local function spawnLocal(mapId)
  for _, spawn in ipairs(SPAWNS[mapId] or {}) do
    spawnMonster(state.nextLocalId, spawn.kind, spawn.x, spawn.y, nil, spawn, false)
    state.nextLocalId = state.nextLocalId + 1
  end
end

local function rolePoint()
  local role = charas():GetRole()
  if role then
    return role:GetWorldPosX(), role:GetWorldPosY()
  end
  return 0, 0
end

-- Online or offline: the monsters of the current map come from the server or from SPAWNS.
local function setMode(mode)
  if state.mode == mode then
    return
  end
  state.mode = mode
  clearMonsters()
  say("%s", mode == "online" and "the server spawns the monsters" or "no server: the monsters are our own")
  if state.map == 0 then
    return
  end
  if mode == "online" then
    net_demo.enterMap(state.map, rolePoint())
  else
    spawnLocal(state.map)
  end
end

local function followConnection()
  local loggedIn = net_demo.state == "logged in"
  if loggedIn then
    setMode("online")
  elseif state.mode == "online" or state.now - state.startedAt >= OFFLINE_AFTER then
    setMode("offline")
  end
end

local function respawnDue()
  local i = 1
  while i <= #state.respawns do
    local due = state.respawns[i]
    if state.now >= due.at then
      table.remove(state.respawns, i)
      spawnMonster(state.nextLocalId, due.spawn.kind, due.spawn.x, due.spawn.y, nil, due.spawn, false)
      state.nextLocalId = state.nextLocalId + 1
    else
      i = i + 1
    end
  end
end

local function spawnCalled()
  for i, call in ipairs(state.called) do
    spawnMonster(state.nextLocalId, call.kind, call.x, call.y, nil, nil, false)
    state.nextLocalId = state.nextLocalId + 1
    state.called[i] = nil
  end
end

local function report()
  if state.now < state.reportAt then
    return
  end
  state.reportAt = state.now + REPORT_SECONDS
  say("%d alive on map %d (%s), %d killed by the player, the boss %s", M.alive(), state.map, state.mode, state.kills,
      M.bossAlive() and "lives" or "is not here")
end

local function update(dt)
  state.now = state.now + dt
  report()
  followConnection()
  respawnDue()
  local role = targetRole()
  for _, monster in pairs(state.monsters) do
    if monster.dead then
      if state.now >= monster.goneAt then
        forget(monster)
      end
    elseif state.now >= monster.thinkAt then
      monster.thinkAt = monster.thinkAt + THINK_SECONDS
      if monster.thinkAt <= state.now then
        monster.thinkAt = state.now + THINK_SECONDS -- fell behind (a long frame): no catching up
      end
      local chara = charaOf(monster)
      if chara then
        think(monster, chara, role)
      else
        forget(monster) -- deleted by someone else (a map change): it is gone
      end
    end
  end
  spawnCalled()
end

---------------------------------------------------------------------------------------------
-- The server's word on its monsters (chained before whatever handled net_demo's world events).

local world = {
  spawn = function(id, m)
    if state.mode ~= "online" then
      setMode("online")
    end
    spawnMonster(id, m.kind, m.x, m.y, m.hp, nil, true)
  end,
  hp = function(id, hp, attacker)
    local monster = state.monsters[id]
    if not monster or monster.dead then
      return
    end
    monster.hp = hp
    if attacker ~= net_demo.player then
      flinch(monster) -- our own hits flinched when they landed
    end
  end,
  died = function(id, killer)
    local monster = state.monsters[id]
    if monster then
      die(monster, killer == net_demo.player)
    end
  end,
}

local function installWorldHandler()
  local previous = net_demo.onWorld
  net_demo.onWorld = function(event, ...)
    local handler = world[event]
    if handler then
      handler(...)
    elseif previous then
      previous(event, ...)
    end
  end
end

---------------------------------------------------------------------------------------------
-- The API.

function M.start()
  if state.started then
    return
  end
  state.started = true
  state.startedAt = state.now
  local skills = CSkillMgr:getInstance()
  if not skills:IsSkillExsit(FIRST_SKILL) then
    skills:LoadSkillData()
  end
  if not CBevTreeDataMgr:getInstance():isBevTreeExsit(KINDS[1].tree) and not bevtree.load() then
    say("no behaviour trees: no monsters")
  end
  installWorldHandler()
  CAppDelegate:getInstance():RegistScriptUpdate("monsters.update", CLuaFunction:create(M.update))
end

-- One frame of the monsters (start registers it with the application's frame).
M.update = update

function M.onMapEntered(mapId)
  clearMonsters()
  state.map = mapId
  if state.mode == "offline" then
    spawnLocal(mapId)
  elseif state.mode == "online" then
    net_demo.enterMap(mapId, rolePoint())
  end
end

function M.nearest(x, y, reach)
  local best, bestDist = nil, reach
  for _, monster in pairs(state.monsters) do
    if not monster.dead then
      local chara = charaOf(monster)
      if chara then
        local d = distance(x, y, chara:GetWorldPosX(), chara:GetWorldPosY())
        if d <= bestDist then
          best, bestDist = chara, d
        end
      end
    end
  end
  return best
end

function M.onDamage(targetType, targetIndex, amount, skillId)
  if targetType ~= MONSTER_TYPE then
    return false
  end
  local monster = state.monsters[targetIndex]
  if not monster then
    return false
  end
  if monster.dead or (skillId >= FIRST_SKILL and skillId <= LAST_SKILL) then
    return true -- the dying take no more hits; monsters do not hurt each other
  end
  flinch(monster)
  if monster.online and net_demo.state == "logged in" then
    net_demo.hit(monster.id, math.min(MAX_SENT_DAMAGE, math.max(1, math.floor(amount))))
    return true
  end
  monster.hp = math.max(0, monster.hp - amount)
  if monster.hp <= 0 then
    die(monster, true)
  end
  return true
end

function M.killed() return state.kills end

-- While a truce holds the monsters do not see the player (the game holds one while its guide
-- keeps the player from walking away).
function M.setTruce(on) state.truce = on end

function M.alive()
  local count = 0
  for _, monster in pairs(state.monsters) do
    if not monster.dead then
      count = count + 1
    end
  end
  return count
end

function M.bossAlive()
  for _, monster in pairs(state.monsters) do
    if monster.boss and not monster.dead then
      return true
    end
  end
  return false
end

return M
