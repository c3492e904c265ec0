-- Parallax sky and advanced effects on the title screen: the sky's layers scroll with the camera
-- at their own rates; a looping pulse stays on the hero, a nova bursts where the screen is tapped
-- and a flurry of slashes plays in the middle every few seconds. The compositions come from
-- adveff_info.bin, the sky from parallax_info.bin (art by skygen).

local M = {}

-- The parallax layer lies above the map's layer: over the streamed map only the clouds drift
-- (background 2); background 1 is the whole evening sky, for screens without a map.
local SKY = 2
local NOVA, PULSE, FLURRY = 101, 102, 103
local EFFECT_LAYER = 4
local FLURRY_SECONDS = 3

local function showSky()
  local parallax = CParallaxDataMgr:getInstance()
  parallax:Init()
  parallax:SetParallaxLayerDataByIndex(SKY)
  local layer = parallax:GetParallaxLayer()
  local cam = CCamera:getInstance()
  local lastX = nil
  -- The sky scrolls sideways only; it is moved when the view has.
  CAppDelegate:getInstance():RegistScriptUpdate("adveffects.sky", CLuaFunction:create(function()
    local x = math.floor(cam:getViewLeftTopPos().x)
    if x ~= lastX then
      lastX = x
      layer:MovePos(-x, 0)
    end
  end))
end

function M.show(hero)
  showSky()
  local adv = CAdvEffMgr:getInstance()
  adv:LoadAdvEffData()
  local size = SmartResolution:sharedResolution():getScreenSize()
  -- Attached: the hero's own coordinates, its feet at the bottom middle.
  adv:StartAdvEffAttach(PULSE, hero, 32, 6, 2, true)

  local waited = 0
  CAppDelegate:getInstance():RegistScriptUpdate("adveffects.flurry", CLuaFunction:create(function(dt)
    waited = waited + dt
    if waited >= FLURRY_SECONDS then
      waited = 0
      adv:StartAdvEff(FLURRY, size.width / 2, size.height / 2 - 80, 0, 6, false, EFFECT_LAYER)
    end
  end))
  CAppDelegate:getInstance():RegistScripttouchEnd("adveffects.tap", CLuaFunction:create(function(x, y)
    adv:StartAdvEff(NOVA, x, y, 0, 2, false, EFFECT_LAYER)
  end))
end

return M
