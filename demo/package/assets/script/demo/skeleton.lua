-- The skeletal character: the full mecha from its skeleton and atlas files. It stands beside the
-- title banner playing its idle, and on the village it keeps the shop beside the villagers.

local M = {}

local folder = "assets/skeleton/mecha_1002_101d_show/"
local skeletonName = "mecha_1002_101d_show"
local armatureName = "mecha_1002_101d"

local loaded = false

-- A new mecha playing its idle, or nil when its files cannot be read.
local function build()
  local m = CSkeletonMgr:getInstance()
  if not loaded then
    loaded = m:loadDragonBonesData(folder .. skeletonName .. "_ske.json") and
             m:loadTextureAtlas(folder .. skeletonName .. "_tex.json")
  end
  local node = loaded and m:buildArmatureNode(armatureName, skeletonName)
  if not node then
    print("skeleton: the character did not load")
    return nil
  end
  m:play(node)
  m:gotoPlay(node, "idle", 0.2)
  return node
end

-- The title's mecha, with its caption.
function M.show(layer, c)
  local node = build()
  if not node then
    return
  end
  node:setPosition(c.x + 250, 40)
  node:setScale(0.45)
  layer:addChild(CSkeletonMgr:getInstance():getCCDisplay(node), 2)
  local caption = engine.Label:create("mecha", "Arial", 18)
  caption:setPosition(c.x + 250, 270)
  layer:addChild(caption, 3)
end

-- The shopkeeper: a small mecha on the characters' layer, its feet at the map point (x, y).
function M.shopkeeper(layer, x, y, mapHeight)
  local node = build()
  if not node then
    return nil
  end
  node:setScale(0.18)
  node:setPosition(x, mapHeight - y)
  layer:addChild(CSkeletonMgr:getInstance():getCCDisplay(node), 0)
  return node
end

return M
