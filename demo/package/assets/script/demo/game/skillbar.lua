-- The three skill buttons at the bottom right. A tap casts the button's skill at the nearest
-- monster in its reach (straight ahead when there is none), tells the server, and greys the
-- button until its cooldown is over. On the first start a guide dims everything but the first
-- button and lets only its touches through, until it is used.

local M = {}

M.SKILLS = {
  {id = 2001, name = "Spark", cooldown = 3},
  {id = 2002, name = "Whirl", cooldown = 5},
  {id = 2003, name = "Nova", cooldown = 8},
}
M.casts = 0 -- skills cast

local GUIDE_DONE_FILE = "guide_done.txt"
local BUTTON_SCALE = 2
local BUTTON_HALF = 16 * BUTTON_SCALE -- tile.png is 32 x 32
local SPACING = 84
local HUD_LAYER = 5
local MIN_REACH = 64 -- a skill without its own range still finds a monster this near
local AHEAD = 96     -- where a skill without a target lands, in front of the player

local monsters = require("assets.script.demo.game.monsters")
local player = require("assets.script.demo.game.player")
local net = require("assets.script.net_demo")

local buttons = {} -- per skill: {button, caption, cooling, x, y}
local guide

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

-- The guide mask over the whole screen, its hole on the button at (x, y).
local function showGuide(x, y)
  local size = BUTTON_HALF * 2 + 16
  local mask = CGuildMask:new()
  mask:init()
  CLayerManager:getInstance():GetLayer(6):addChild(mask)
  mask:setRectMask(size, size, {x = x - size / 2, y = y - size / 2})
  mask:setTouchenabled(true)
  local tip = engine.Label:create("tap the skill button", "Arial", 22)
  tip:setPosition(x - 120, y + 70)
  mask:addChild(tip)
  -- The guide keeps the player from walking away, so the monsters leave it alone meanwhile.
  if monsters.setTruce then
    monsters.setTruce(true)
  end
  print("skillbar: guide shown")
  return mask
end

local function closeGuide()
  if guide then
    guide:destory()
    guide = nil
    if monsters.setTruce then
      monsters.setTruce(false)
    end
    markGuideDone()
    print("skillbar: guide done")
  end
end

-- The skill's reach: its lock range, or what its first hit area covers.
local function reachOf(skillId)
  return math.max(MIN_REACH, CSkillMgr:getInstance():GetSkillLockRange(skillId, true, 0, 0))
end

-- The point in front of the player, for a skill cast at no one.
local function ahead(role, x, y)
  local angle = role:GetFaceAngle()
  return math.floor(x + math.cos(angle) * AHEAD), math.floor(y + math.sin(angle) * AHEAD)
end

local function greyOut(entry, cooldown)
  entry.cooling = cooldown
  CColorUtil:addGrayToUI(entry.button)
  entry.button:setEnabled(false)
  entry.button:runAction(Shaker:create(0.3, 4))
end

local function ready(entry)
  entry.cooling, entry.shown = 0, nil
  CColorUtil:removeGrayFromUI(entry.button)
  entry.button:setEnabled(true)
  entry.caption:setString(entry.skill.name)
end

function M.isReady(index)
  local entry = buttons[index]
  return entry ~= nil and entry.cooling <= 0
end

-- The monster the button's skill would be cast at, or nil.
function M.targetOf(index)
  local role = player.role()
  if not role or not monsters.nearest then
    return nil
  end
  local x, y = player.position()
  return monsters.nearest(x, y, reachOf(M.SKILLS[index].id))
end

-- Casts the skill of button index, as a tap on it does; false when it cannot be cast now.
function M.press(index)
  closeGuide()
  local entry = buttons[index]
  local role = player.role()
  if not entry or not role or entry.cooling > 0 then
    return false
  end
  local conditions = CConditionMgr:getInstance()
  if not conditions:IsActable() then
    print("skillbar: the player cannot act now")
    return false
  end
  local skills = CSkillMgr:getInstance()
  local id = entry.skill.id
  local x, y = player.position()
  local target = M.targetOf(index)
  local tx, ty, targetType, targetIndex
  if target then
    tx, ty = target:GetWorldPosX(), target:GetWorldPosY()
    targetType, targetIndex = target:GetCharTypeID(), target:GetIndex()
  else
    tx, ty = ahead(role, x, y)
    targetType, targetIndex = 0, 0
  end
  role:Stop()
  local uid = skills:StartRoleSkill(id, tx, ty, 0, 0, 0, 0, targetType, targetIndex)
  if uid == -1 then
    return false
  end
  conditions:mfHoldAttackTime(skills:GetSkillHoldTimeAct(id))
  conditions:mfHoldMoveTime(skills:GetSkillHoldTimeMove(id))
  M.casts = M.casts + 1
  if net.state == "logged in" then
    net.cast(id, tx, ty)
  end
  greyOut(entry, entry.skill.cooldown)
  print(string.format("skillbar: %s (skill %d) at %s", entry.skill.name, id,
                      target and string.format("%d:%d", targetType, targetIndex) or "no one"))
  return true
end

local function makeButton(layer, index, x, y)
  local button = engine.Button:create("assets/image/demo/tile.png")
  button:setScale(BUTTON_SCALE)
  button:setPosition(x, y)
  layer:addChild(button, 4)
  -- Greying passes labels by, so the caption stays readable while the button cools down.
  local caption = engine.Label:create(M.SKILLS[index].name, "Arial", 9)
  caption:setPosition(16, 16)
  button:addChild(caption)
  button:addClickHandler(CLuaFunction:create(function() M.press(index) end))
  return {button = button, caption = caption, cooling = 0, x = x, y = y, skill = M.SKILLS[index]}
end

-- Whether the screen point (x, y; y up) lies on one of the buttons: taps there do not walk.
function M.covers(x, y)
  for _, entry in ipairs(buttons) do
    if math.abs(x - entry.x) <= BUTTON_HALF and math.abs(y - entry.y) <= BUTTON_HALF then
      return true
    end
  end
  return false
end

function M.guideShown()
  return guide ~= nil
end

function M.show()
  local r = SmartResolution:sharedResolution()
  local layer = CLayerManager:getInstance():GetLayer(HUD_LAYER)
  local right, bottom = r:getRight() - 60, r:getBottom() + 70
  -- The first skill sits in the corner, the others to its left and above it.
  local places = {{right, bottom}, {right - SPACING, bottom}, {right, bottom + SPACING}}
  for i = 1, #M.SKILLS do
    buttons[i] = makeButton(layer, i, places[i][1], places[i][2])
  end
  if not guideDone() then
    guide = showGuide(buttons[1].x, buttons[1].y)
  end
  CAppDelegate:getInstance():RegistScriptUpdate("skillbar", CLuaFunction:create(function(dt)
    for _, entry in ipairs(buttons) do
      if entry.cooling > 0 then
        entry.cooling = entry.cooling - dt
        if entry.cooling <= 0 then
          ready(entry)
        elseif math.ceil(entry.cooling) ~= entry.shown then
          entry.shown = math.ceil(entry.cooling)
          entry.caption:setString(tostring(entry.shown))
        end
      end
    end
  end))
end

return M
