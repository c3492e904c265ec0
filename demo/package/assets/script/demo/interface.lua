-- Interface helpers on the title screen: a skill button that shakes and turns grey while its
-- cooldown runs, a guide on the first start that dims everything but the button and lets only
-- its touches through, and a light sweeping over the title banner.

local M = {}

local COOLDOWN = 3 -- seconds
local AUTOPLAY_TAP_AFTER = 2 -- seconds: a game playing itself (gameclient --autoplay) taps the button
local GUIDE_DONE_FILE = "guide_done.txt"

local function guideDonePath()
  return engine.FileUtils:getInstance():getWritablePath() .. GUIDE_DONE_FILE
end

local function guideDone()
  local file = io.open(guideDonePath(), "rb")
  if file then
    file:close()
    return true
  end
  return false
end

local function markGuideDone()
  local file = io.open(guideDonePath(), "wb")
  if file then
    file:write("1")
    file:close()
  end
end

local function skillButton(layer, r)
  local button = engine.Button:create("assets/image/demo/tile.png")
  button:setScale(2)
  button:setPosition(r:getRight() - 70, r:getBottom() + 110)
  layer:addChild(button, 4)
  -- Greying passes labels by, so the caption stays readable while the button cools down.
  local caption = engine.Label:create("skill", "Arial", 11)
  caption:setPosition(16, 16)
  button:addChild(caption)
  return button
end

-- The guide mask over the whole screen, with its hole on the button (32 x 32 at scale 2).
local function showGuide(r, at)
  local mask = CGuildMask:new()
  mask:init()
  CLayerManager:getInstance():GetLayer(6):addChild(mask)
  mask:setRectMask(80, 80, {x = at.x - 40, y = at.y - 40})
  mask:setTouchenabled(true)
  local tip = engine.Label:create("tap the skill button", "Arial", 22)
  tip:setPosition(at.x - 60, at.y + 70)
  mask:addChild(tip)
  mask:RegistScripttouchBegan("guide", CLuaFunction:create(function(x, y)
    print(string.format("interface: guide touched at %d, %d", x, y))
  end))
  print("interface: guide shown")
  return mask
end

local function sweepingLight(c)
  local light = CSimpleLight:create("assets/image/demo/title.png", "assets/shaders/light.fsh", c.x - 256, c.y + 86)
  if not light then
    return nil
  end
  light:setRadius(90)
  light:setBrightRatio(1.6, 1.5, 1.2, 1)
  light:setDarkRatio(0.85, 0.85, 0.95, 1)
  -- Beneath the banner's title (z 1), above its backdrop.
  CLayerManager:getInstance():GetLayer(3):addChild(light, 0)
  return light
end

function M.show(layer, c)
  local r = SmartResolution:sharedResolution()
  local button = skillButton(layer, r)
  local at = button:getPosition()
  local guide = (not guideDone()) and showGuide(r, at) or nil
  local light = sweepingLight(c)

  local cooling = 0
  local function use()
    if guide then
      guide:destory()
      guide = nil
      markGuideDone()
      print("interface: guide done")
    end
    if cooling > 0 then
      return
    end
    cooling = COOLDOWN
    button:runAction(Shaker:create(0.3, 4))
    CColorUtil:addGrayToUI(button)
    button:setEnabled(false)
    print("interface: skill used, cooling down")
  end
  button:addClickHandler(CLuaFunction:create(use))
  local autoplay = os.getenv("GAMECLIENT_AUTOPLAY") == "1"

  local time = 0
  CAppDelegate:getInstance():RegistScriptUpdate("interface", CLuaFunction:create(function(dt)
    time = time + dt
    if autoplay and guide and time >= AUTOPLAY_TAP_AFTER then
      use()
    end
    if light then
      light:setLightPos(c.x + math.sin(time) * 220, c.y + 150)
    end
    if cooling > 0 then
      cooling = cooling - dt
      if cooling <= 0 then
        CColorUtil:removeGrayFromUI(button)
        button:setEnabled(true)
        print("interface: skill ready")
      end
    end
  end))
end

return M
