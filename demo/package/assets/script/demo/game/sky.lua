-- The parallax sky over the maps (art by skygen, layers from parallax_info.bin): the clouds
-- drift with the camera at half its pace.

local M = {}

-- The parallax layer lies above the map's layer: over a map only the clouds are shown
-- (background 2); background 1 is the whole evening sky, for screens without a map.
local CLOUDS = 2

function M.show()
  local parallax = CParallaxDataMgr:getInstance()
  parallax:Init()
  parallax:SetParallaxLayerDataByIndex(CLOUDS)
  local layer = parallax:GetParallaxLayer()
  local cam = CCamera:getInstance()
  local lastX = nil
  -- The sky scrolls sideways only; it is moved when the view has.
  CAppDelegate:getInstance():RegistScriptUpdate("sky", CLuaFunction:create(function()
    local x = math.floor(cam:getViewLeftTopPos().x)
    if x ~= lastX then
      lastX = x
      layer:MovePos(-x, 0)
    end
  end))
end

return M
