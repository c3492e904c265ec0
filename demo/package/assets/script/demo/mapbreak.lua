-- The map picture shatters where the boss falls: the picture breaks around the boss's point of
-- the screen and its pieces fall away; once the break is over the map is loaded again and shows
-- whole, with every character still where it stood.

local M = {}

-- The break itself lasts 4.2 s of real time (not game time, which runs faster with gameclient
-- --fast): the map is loaded again once the wall clock's seconds have turned 6 times, which is
-- at least 5 s.
local BREAK_SECONDS = 6

local breaking, brokeAt, watching = false, 0, false

-- The break cuts its picture at (pos.x, map height - pos.y) of the map layer, whose origin is the
-- bottom-left corner of the view: this turns the map point (x, y) into that pos.
local function breakPos(map, x, y)
  local cam = CCamera:getInstance()
  local left, view = cam:getViewLeftTopPos(), cam:getScaleSize()
  return { x = math.floor(x - left.x), y = math.floor(map:getMapHeight() - view.height + (y - left.y)) }
end

local function whole(map)
  breaking = false
  map:loadMap(map:getCurrentMapId(), false, 0, 0)
  local role = CCharaMgr:getInstance():GetRole()
  if role then
    CCamera:getInstance():tradeTarget(role)
  end
  print("mapbreak: the map is whole again")
end

local function watch()
  if watching then
    return
  end
  watching = true
  local map = CGameMap:getInstance()
  CAppDelegate:getInstance():RegistScriptUpdate("mapbreak.watch", CLuaFunction:create(function()
    if breaking and os.time() - brokeAt >= BREAK_SECONDS then
      whole(map)
    end
  end))
end

-- Nothing breaks on its own any more: the break waits for breakAt.
function M.start()
  watch()
end

function M.isBreaking() return breaking end

-- Breaks the map picture around the map point (x, y); false while a break is still under way
-- or when no map is shown.
function M.breakAt(x, y)
  local map = CGameMap:getInstance()
  if breaking or map:getMapWidth() == 0 then
    return false
  end
  watch()
  breaking, brokeAt = true, os.time()
  local pos = breakPos(map, x, y)
  map:MapBreak(pos)
  print(string.format("mapbreak: the map breaks at %d, %d (map point %d, %d)", pos.x, pos.y, x, y))
  return true
end

return M
