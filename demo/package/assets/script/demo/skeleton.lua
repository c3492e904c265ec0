-- The skeletal character: the full mecha from its skeleton and atlas files, standing beside the
-- title; each tap switches how it plays (its idle, the idle at double speed, held still).

local M = {}

local folder = "assets/skeleton/mecha_1002_101d_show/"
local skeletonName = "mecha_1002_101d_show"
local armatureName = "mecha_1002_101d"

local modes = {
  { label = "idle", start = function(m, node) m:play(node) m:gotoPlay(node, "idle", 0.2) end },
  -- The idle's 3.2 s loop played in 1.6 s.
  { label = "idle, double speed", start = function(m, node) m:play(node) m:gotoPlay(node, "idle", 0.2, 1.6) end },
  { label = "held still", start = function(m, node) m:stop(node) end },
}

function M.show(layer, c)
  local m = CSkeletonMgr:getInstance()
  m:loadDragonBonesData(folder .. skeletonName .. "_ske.json")
  m:loadTextureAtlas(folder .. skeletonName .. "_tex.json")
  local node = m:buildArmatureNode(armatureName, skeletonName)
  if not node then
    print("skeleton demo: the character did not load")
    return
  end
  node:setPosition(c.x + 250, 40)
  node:setScale(0.45)
  layer:addChild(m:getCCDisplay(node), 2)

  local caption = engine.Label:create("mecha: idle (tap to switch)", "Arial", 18)
  caption:setPosition(c.x + 250, 270)
  layer:addChild(caption, 3)

  local loops = 0
  m:registerAnimationEventHandler(node, CLuaFunction:create(function(event)
    if event.animationName == "idle" then
      loops = loops + 1
    end
  end))

  local mode = 1
  CAppDelegate:getInstance():RegistScripttouchEnd("skeleton.tap", CLuaFunction:create(function()
    mode = mode % #modes + 1
    modes[mode].start(m, node)
    caption:setString("mecha: " .. modes[mode].label)
    print("skeleton demo: " .. modes[mode].label .. " after " .. loops .. " loops")
  end))
end

return M
