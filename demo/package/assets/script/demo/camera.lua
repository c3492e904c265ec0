-- The camera on the title screen: it follows the player's character when there is one,
-- otherwise it glides from corner to corner of the current map; every tap shakes the view.

local M = {}

local GLIDE_SECONDS = 4

-- The corner the view glides to next: the centre of a view-sized box in that corner.
local function corner(index, cam, map)
  local view = cam:getScaleSize()
  local left, top = view.width / 2, view.height / 2
  local right, bottom = map:getMapWidth() - left, map:getMapHeight() - top
  local corners = {{left, top}, {right, top}, {right, bottom}, {left, bottom}}
  local c = corners[index]
  return math.floor(c[1]), math.floor(c[2])
end

local function role()
  if CCharaMgr == nil then
    return nil
  end
  return CCharaMgr:getInstance():GetRole()
end

function M.start()
  local cam = CCamera:getInstance()
  local map = CGameMap:getInstance()
  local app = CAppDelegate:getInstance()
  local waited, next = GLIDE_SECONDS, 1
  app:RegistScriptUpdate("camera.demo", CLuaFunction:create(function(dt)
    local player = role()
    if player then
      cam:tradeTarget(player)
      return
    end
    waited = waited + dt
    if waited < GLIDE_SECONDS or map:getMapWidth() == 0 then
      return
    end
    waited = 0
    local x, y = corner(next, cam, map)
    cam:cameraMove(x, y, GLIDE_SECONDS * 0.75)
    next = next % 4 + 1
  end))
  app:RegistScripttouchBegan("camera.shake", CLuaFunction:create(function()
    cam:SetShake(0.4, 8, 4)
  end))
end

return M
