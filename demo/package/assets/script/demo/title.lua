-- The title screen: the banner with a light sweeping over it, the skeletal mecha beside it and
-- "tap to play", while the game goes online with its server. A tap (or, in a game playing
-- itself, a short wait) opens the game on the village.

local M = {}

local AUTOPLAY_START_AFTER = 1.5 -- seconds on the title screen before a self-playing game goes on
local TITLE_LAYER = 3

local function banner(screen, c)
  local backdrop = engine.Sprite:create("assets/image/demo/title.png")
  backdrop:setPosition(c.x, c.y + 150)
  screen:addChild(backdrop)
  local title = engine.Label:create("Game Client Demo", "Arial", 44)
  title:setPosition(c.x, c.y + 150)
  screen:addChild(title, 2)
end

-- The light draws the banner's backdrop again, brighter under its moving spot.
local function sweepingLight(screen, c)
  local light = CSimpleLight:create("assets/image/demo/title.png", "assets/shaders/light.fsh", c.x - 256, c.y + 86)
  if not light then
    return nil
  end
  light:setRadius(90)
  light:setBrightRatio(1.6, 1.5, 1.2, 1)
  light:setDarkRatio(0.85, 0.85, 0.95, 1)
  screen:addChild(light, 1)
  return light
end

-- Shows the title screen; onPlay runs once, when the player goes on to the game.
function M.show(onPlay)
  local c = SmartResolution:sharedResolution():getCenter()
  local screen = engine.Node:create()
  CLayerManager:getInstance():GetLayer(TITLE_LAYER):addChild(screen)
  banner(screen, c)
  local light = sweepingLight(screen, c)
  require("assets.script.demo.skeleton").show(screen, c)
  local prompt = engine.Label:create("tap to play", "Arial", 26)
  prompt:setPosition(c.x, c.y - 40)
  screen:addChild(prompt, 2)
  prompt:runAction(engine.RepeatForever:create(engine.Sequence:create({
    engine.FadeOut:create(0.6), engine.FadeIn:create(0.6)})))
  CSoundMgr:getInstance():PlayBgm("assets/sound/bgm/title.ogg", true)
  require("assets.script.net_demo").startFromEnvironment()

  local app = CAppDelegate:getInstance()
  local autoplay = os.getenv("GAMECLIENT_AUTOPLAY") == "1"
  local time, left = 0, false
  local function play()
    if left then
      return
    end
    left = true
    app:UnregistScriptUpdate("title")
    app:UnregistScripttouchEnd("title.play")
    screen:removeFromParent()
    print("title: play")
    onPlay()
  end
  app:RegistScriptUpdate("title", CLuaFunction:create(function(dt)
    time = time + dt
    if light then
      light:setLightPos(c.x + math.sin(time) * 220, c.y + 150)
    end
    if autoplay and time >= AUTOPLAY_START_AFTER then
      play()
    end
  end))
  -- Registered on the next frame, so the tap that closed the loading screen does not count.
  screen:scheduleOnceScript(CLuaFunction:create(function()
    if not left then
      app:RegistScripttouchEnd("title.play", CLuaFunction:create(play))
    end
  end), 0, "title.tap")
end

return M
