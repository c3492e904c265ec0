-- The map shatters every little while on the title screen: the picture breaks around the middle of
-- the screen and its pieces fall away; once the break is over the map is loaded again and shows whole.

local M = {}

local FIRST_BREAK = 6   -- seconds on the title screen before the first break
-- The break itself lasts 4.2 s of real time (not game time, which runs faster with gameclient
-- --fast): the map is loaded again once the wall clock's seconds have turned 6 times, which is
-- at least 5 s.
local BREAK_SECONDS = 6
local PERIOD = 20       -- seconds from one break to the next

function M.start()
  local map = CGameMap:getInstance()
  local cam = CCamera:getInstance()
  local waited, breaking, brokeAt = PERIOD - FIRST_BREAK, false, 0
  CAppDelegate:getInstance():RegistScriptUpdate("mapbreak.timer", CLuaFunction:create(function(dt)
    waited = waited + dt
    if breaking and os.time() - brokeAt >= BREAK_SECONDS then
      breaking = false
      map:loadMap(map:getCurrentMapId(), false, 0, 0)
      print("mapbreak: the map is whole again")
    elseif not breaking and waited >= PERIOD and map:getMapWidth() > 0 then
      waited, breaking, brokeAt = 0, true, os.time()
      -- The break takes map pixels and cuts at (x, map height - y) of the map layer: this is the
      -- middle of the screen, where the pieces come out smallest.
      local view = cam:getScaleSize()
      local x, y = math.floor(view.width / 2), math.floor(map:getMapHeight() - view.height / 2)
      map:MapBreak({x = x, y = y})
      print(string.format("mapbreak: the map breaks at %d, %d", x, y))
    end
  end))
end

return M
