-- The loading screen: the demo's pictures go through the load queue from the packs while a bar
-- shows how far it has come; onDone runs once the last picture has arrived.

local M = {}

M.pictures = {"hero", "tile", "title"}

local BAR_WIDTH, BAR_HEIGHT = 480, 18
-- How long the full bar stays before the screen goes.
local HOLD_SECONDS = 0.3

local function colour(r, g, b) return {r = r, g = g, b = b, a = 255} end

-- The screen's nodes on layer 4: backdrop, bar frame, bar and caption.
local function build(layer)
  local c = SmartResolution:sharedResolution():getCenter()
  local screen = engine.LayerColor:create(colour(14, 18, 32))
  screen:setName("loading")
  layer:addChild(screen)

  local left, bottom = c.x - BAR_WIDTH / 2, c.y - BAR_HEIGHT / 2
  local frame = engine.LayerColor:create(colour(60, 68, 96), BAR_WIDTH + 6, BAR_HEIGHT + 6)
  frame:setPosition(left - 3, bottom - 3)
  screen:addChild(frame, 1)

  -- Scaled about its left edge, so the bar grows to the right.
  local bar = engine.LayerColor:create(colour(96, 200, 120), BAR_WIDTH, BAR_HEIGHT)
  bar:setAnchorPoint({x = 0, y = 0})
  bar:setPosition(left, bottom)
  bar:setScaleX(0)
  bar:setName("bar")
  screen:addChild(bar, 2)

  local caption = engine.Label:create("Loading", "Arial", 24)
  caption:setPosition(c.x, c.y + 44)
  caption:setName("caption")
  screen:addChild(caption, 2)
  return screen, bar, caption
end

-- Queues the pictures, shows the progress and calls onDone when the queue has finished.
function M.run(onDone)
  local layer = CLayerManager:getInstance():GetLayer(4)
  local screen, bar, caption = build(layer)
  local loader = CLoadMgr:getInstance()
  loader:Init()
  loader:ClearAsynQueue()
  for _, name in ipairs(M.pictures) do
    if not loader:AddAsynImage("assets/image/demo/" .. name .. ".png") then
      print("loading: no picture " .. name)
    end
  end

  loader:setAsynLuaDelegate(CLuaFunction:create(function(index, count, path)
    bar:setScaleX((index + 1) / count)
    caption:setString(string.format("Loading %d / %d", index + 1, count))
  end))
  loader:StartAsynLoad(CLuaFunction:create(function()
    bar:setScaleX(1)
    caption:setString("Ready")
    layer:scheduleOnceScript(CLuaFunction:create(function()
      layer:removeChild(screen)
      onDone()
    end), HOLD_SECONDS, "loading.done")
  end))
end

return M
