-- The title screen: a banner, a hopping hero, a frame counter; a tap shows where it landed and
-- sends the hero there.

local M = {}

local function centre()
  return SmartResolution:sharedResolution():getCenter()
end

local function banner(layer, c)
  local backdrop = engine.Sprite:create("assets/image/demo/title.png")
  backdrop:setPosition(c.x, c.y + 150)
  layer:addChild(backdrop)
  local title = engine.Label:create("Game Client Demo", "Arial", 44)
  title:setPosition(c.x, c.y + 150)
  layer:addChild(title, 1)
end

local function ground(layer)
  local size = SmartResolution:sharedResolution():getScreenSize()
  for x = 16, size.width, 32 do
    local tile = engine.Sprite:create("assets/image/demo/tile.png")
    tile:setPosition(x, 16)
    layer:addChild(tile)
  end
end

local function hero(layer, c)
  local sprite = engine.Sprite:create("assets/image/demo/hero.png")
  sprite:setPosition(c.x, c.y - 60)
  layer:addChild(sprite, 2)
  sprite:runAction(engine.RepeatForever:create(engine.JumpBy:create(0.8, 0, 0, 30, 1)))
  return sprite
end

function M.show()
  local layer = CLayerManager:getInstance():GetLayer(3)
  local c = centre()
  banner(layer, c)
  ground(layer)
  local player = hero(layer, c)
  require("assets.script.demo.skeleton").show(layer, c)
  require("assets.script.demo.effects").show(player)
  require("assets.script.demo.walker").start(CLayerManager:getInstance():GetLayer(2), 120, 200)
  require("assets.script.demo.adveffects").show(player)
  require("assets.script.demo.looks").show(layer, c)
  require("assets.script.demo.interface").show(layer, c)

  local frames = engine.Label:create("frame 0", "Arial", 18)
  frames:setAnchorPoint({x = 1, y = 1})
  local r = SmartResolution:sharedResolution()
  frames:setPosition(r:getRight() - 8, r:getTop() - 8)
  layer:addChild(frames, 3)

  local tapInfo = engine.Label:create("tap anywhere", "Arial", 22)
  tapInfo:setPosition(c.x, c.y + 60)
  layer:addChild(tapInfo, 3)

  local online = engine.Label:create("server: offline", "Arial", 18)
  online:setAnchorPoint({x = 0, y = 1})
  online:setPosition(r:getLeft() + 8, r:getTop() - 8)
  layer:addChild(online, 3)
  local sound = CSoundMgr:getInstance()
  sound:PlayBgm("assets/sound/bgm/title.ogg", true)

  local net = require("assets.script.net_demo")
  net.startFromEnvironment()
  require("assets.script.demo.units").start()
  require("assets.script.demo.map").show()
  require("assets.script.demo.mapbreak").start()
  require("assets.script.demo.camera").start()
  require("assets.script.demo.role").start()
  require("assets.script.demo.skills").start()

  require("assets.script.demo.battle").start()
  local monsters = require("assets.script.demo.monsters")
  monsters.start() monsters.onMapEntered(1) monsters.autoHunt()
  local count = 0
  local app = CAppDelegate:getInstance()
  app:RegistScriptUpdate("title.frames", CLuaFunction:create(function(dt)
    count = count + 1
    frames:setString("frame " .. count)
    online:setString("server: " .. net.state)
  end))

  -- Layer 0 takes the touches; handlers get world points (the view's units, y down).
  CLayerManager:getInstance():GetLayer(0)
  app:RegistScripttouchEnd("title.tap", CLuaFunction:create(function(x, y)
    local size = r:getScreenSize()
    sound:PlayEffect("assets/sound/ui/click.wav", false)
    tapInfo:setString(string.format("tap at %d, %d", x, y))
    player:stopAllActions()
    player:runAction(engine.Sequence:create({
      engine.MoveTo:create(0.3, x, size.height - y),
      engine.CallFunc:create(CLuaFunction:create(function()
        player:runAction(engine.RepeatForever:create(engine.JumpBy:create(0.8, 0, 0, 30, 1)))
      end)),
    }))
  end))
end

return M
