-- The parallax sky over the maps (art by skygen, layers from parallax_info.bin): the clouds
-- drift with the camera at half its pace.

local M = {}

-- The parallax layer lies above the map's layer: over a map only the clouds are shown
-- (background 2); background 1 is the whole evening sky, for screens without a map.
local CLOUDS = 2
local SETTLE_FRAMES = 45 -- frames the view may still move after the player has (a glide, a jump)

function M.show()
  local parallax = CParallaxDataMgr:getInstance()
  parallax:Init()
  parallax:SetParallaxLayerDataByIndex(CLOUDS)
  local layer = parallax:GetParallaxLayer()
  local cam = CCamera:getInstance()
  local charas = CCharaMgr:getInstance()
  local lastX, lastRoleX, settling = nil, nil, 0
  -- The sky scrolls sideways only; it is moved when the view has. The view moves with the player
  -- (and glides on a while after it), so while the player stands nothing is asked of the camera.
  CAppDelegate:getInstance():RegistScriptUpdate("sky", CLuaFunction:create(function()
    local role = charas:GetRole()
    local roleX = role and role:GetWorldPosX()
    if roleX ~= lastRoleX then
      lastRoleX, settling = roleX, SETTLE_FRAMES
    elseif settling == 0 then
      return
    end
    settling = settling - 1
    local x = math.floor(cam:getViewLeftTopPos().x)
    if x ~= lastX then
      lastX = x
      layer:MovePos(-x, 0)
    end
  end))
end

return M
