-- Effects on the title screen: an aura that follows the hero, a spark burst where the screen is
-- tapped and an arrow slash from the hero toward the tap (its left-hand facings are the
-- right-hand art mirrored). The art comes from effectgen, the defaults from eff_info.bin.

local M = {}

local SPARK, SLASH, AURA = 1, 2, 3
local EFFECT_LAYER = 4

-- The keypad facing (y down) of a step from (x1, y1) to (x2, y2).
local function facing(x1, y1, x2, y2)
  local angle = math.atan2(y2 - y1, x2 - x1)
  local sector = math.floor(angle / (math.pi / 4) + 0.5) % 8
  return ({ [0] = 6, 3, 2, 1, 4, 7, 8, 9 })[sector]
end

function M.show(hero)
  local effects = CSimpleEffMgr:getInstance()
  effects:LoadAllEffInfo()
  local size = SmartResolution:sharedResolution():getScreenSize()

  -- Attached effects use the hero's own coordinates: its feet are the bottom middle.
  local aura = effects:StartSimpleEffAttach(AURA, hero, 32, 6, 2, true, 0, 1)
  effects:SetEffectBlendMode(aura, 1)

  local function burst(x, y)
    effects:StartSimpleEff(SPARK, x, y, 0, 2, false, 0, EFFECT_LAYER)
  end
  burst(size.width / 2, size.height / 2)

  CAppDelegate:getInstance():RegistScripttouchEnd("effects.tap", CLuaFunction:create(function(x, y)
    burst(x, y)
    local at = hero:getPosition()
    local hx, hy = at.x, size.height - at.y
    local slash = effects:StartSimpleEff(SLASH, hx, hy, 0, facing(hx, hy, x, y), false, 0, EFFECT_LAYER, 2)
    effects:FadeEndSimpleEff(slash, 0.4)
  end))
end

return M
