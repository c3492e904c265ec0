-- The game: the village map with its sky, villagers, shopkeeper and monsters; the player's
-- character walking to every tap on the map with the camera following it; the skill buttons;
-- the jump point to the meadow and back; the other players online. A game playing itself
-- (gameclient --autoplay) runs its scripted session on top.

local M = {}

local MAP_NAMES = {[1] = "village", [3] = "meadow"}
local SHOPKEEPER = {map = 1, type = 3, index = 1, x = 2060, y = 930}
local HUD_LAYER = 5
local ARRIVAL_GLIDE_SECONDS, ARRIVAL_GLIDE_HEIGHT = 0.8, 240 -- seconds, map pixels

local net = require("assets.script.net_demo")
local units = require("assets.script.demo.units")
local battle = require("assets.script.demo.battle")
local monsters = require("assets.script.demo.game.monsters")
local player = require("assets.script.demo.game.player")
local others = require("assets.script.demo.game.others")
local skillbar = require("assets.script.demo.game.skillbar")

M.mapsVisited = 0 -- different maps the player has been on

local visited = {}
local shopkeeper
local loggedIn = false

local function currentMap()
  return CGameMap:getInstance():getCurrentMapId()
end

function M.mapName(mapId)
  return MAP_NAMES[mapId] or tostring(mapId)
end

local function placeShopkeeper(mapId)
  if shopkeeper then
    CCharaMgr:getInstance():DeleteChara(SHOPKEEPER.type, SHOPKEEPER.index, true)
    shopkeeper = nil
  end
  if mapId == SHOPKEEPER.map then
    shopkeeper = require("assets.script.demo.skeleton").shopkeeper(SHOPKEEPER.type, SHOPKEEPER.index, SHOPKEEPER.x,
                                                                   SHOPKEEPER.y)
  end
end

-- The server learns where the player is whenever the map changes or the player logs in. The
-- monsters module tells it when there is one: entering a map also brings its monsters.
local function tellServerTheMap(mapId)
  if net.state == "logged in" and not monsters.onMapEntered then
    local x, y = player.position()
    net.enterMap(mapId, x, y)
  end
end

-- After a jump the view comes down onto the player from above its landing point, then follows.
local function glideOntoThePlayer()
  local x, y = player.position()
  local cam = CCamera:getInstance()
  cam:focus(x, y - ARRIVAL_GLIDE_HEIGHT)
  cam:cameraMove(x, y, ARRIVAL_GLIDE_SECONDS)
end

-- Everything that follows the player onto a map: the first one and every one after a jump.
local function entered(mapId)
  if M.mapsVisited > 0 then
    glideOntoThePlayer()
  end
  if not visited[mapId] then
    visited[mapId] = true
    M.mapsVisited = M.mapsVisited + 1
  end
  others.clear()
  placeShopkeeper(mapId)
  if monsters.onMapEntered then
    monsters.onMapEntered(mapId)
  end
  tellServerTheMap(mapId)
  print(string.format("game: on the %s (map %d)", M.mapName(mapId), mapId))
end

local function loadEffects()
  CSimpleEffMgr:getInstance():LoadAllEffInfo()
  CAdvEffMgr:getInstance():LoadAdvEffData()
  CSoundMgr:getInstance():SetBattleSoundFormat(".wav")
end

-- The other players come from the server's world events; the rest of them go to whoever
-- listened before.
local function listenToTheWorld()
  local previous = net.onWorld
  net.onWorld = function(event, ...)
    others.onWorld(event, ...)
    if previous then
      previous(event, ...)
    end
  end
end

-- A tap on the map sends the player there; taps on the buttons, or while the guide is up, do not.
function M.tap(x, y)
  if skillbar.guideShown() then
    return false
  end
  local screen = CCamera:getInstance():convertWorldToScreen(x, y)
  local height = SmartResolution:sharedResolution():getScreenSize().height
  if skillbar.covers(screen.x, height - screen.y) then
    return false
  end
  return player.walkTo(x, y)
end

-- The status lines at the top: connection, map, kills and hit points.
local function statusLines()
  local r = SmartResolution:sharedResolution()
  local layer = CLayerManager:getInstance():GetLayer(HUD_LAYER)
  local status = engine.Label:create("", "Arial", 18)
  status:setAnchorPoint({x = 0, y = 1})
  status:setPosition(r:getLeft() + 8, r:getTop() - 8)
  layer:addChild(status, 3)
  local state, mapId, killed, hp
  return function()
    local nowKilled = monsters.killed and monsters.killed() or 0
    if state ~= net.state or mapId ~= currentMap() or killed ~= nowKilled or hp ~= player.hp then
      state, mapId, killed, hp = net.state, currentMap(), nowKilled, player.hp
      status:setString(string.format("server: %s   map: %s   monsters killed: %d   HP %d/%d", net.state,
                                     M.mapName(currentMap()), killed, player.hp, player.maxHp))
    end
  end
end

local function watchLogin()
  local now = net.state == "logged in"
  if now and not loggedIn then
    player.named(net.player)
    tellServerTheMap(currentMap())
  end
  loggedIn = now
end

function M.start()
  units.start()
  loadEffects()
  if not require("assets.script.demo.map").show() then
    return
  end
  require("assets.script.demo.game.sky").show()
  local map = CGameMap:getInstance()
  local role = player.create(math.floor(map:getMapWidth() / 2), math.floor(map:getMapHeight() / 2))
  CCamera:getInstance():tradeTarget(role)
  battle.start()
  battle.onPlayerHit = player.onHit
  if monsters.start then
    monsters.start()
  end
  listenToTheWorld()
  units.onMapEntered = entered
  entered(currentMap())
  skillbar.show()
  CSoundMgr:getInstance():PlayBgm("assets/sound/bgm/title.ogg", true)

  local app = CAppDelegate:getInstance()
  local status = statusLines()
  app:RegistScriptUpdate("game", CLuaFunction:create(function(dt)
    watchLogin()
    player.update(dt)
    status()
  end))
  app:RegistScripttouchEnd("game.walk", CLuaFunction:create(function(x, y)
    CSoundMgr:getInstance():PlayEffect("assets/sound/ui/click.wav", false)
    M.tap(x, y)
  end))
  if os.getenv("GAMECLIENT_AUTOPLAY") == "1" then
    require("assets.script.demo.game.autoplay").start(M)
  end
end

return M
