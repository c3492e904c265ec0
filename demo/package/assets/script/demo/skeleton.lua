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

-- The shopkeeper: a small mecha riding on a character without parts of its own, so it stands,
-- sorts and blocks the way among the characters like any of them. Returns the character.
function M.shopkeeper(charaType, index, x, y)
  local node = build()
  if not node then
    return nil
  end
  local keeper = CCharaMgr:getInstance():AddChara(charaType, index)
  keeper:SetPos(x, y, true)
  node:setScale(0.2)
  keeper:addChild(CSkeletonMgr:getInstance():getCCDisplay(node))
  return keeper
end

return M
