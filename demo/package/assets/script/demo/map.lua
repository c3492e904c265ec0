-- The village behind the title screen: a streamed piece map several screens wide. The camera
-- glides across it (camera.lua); the gate in the wall opens and closes every few seconds.

local M = {}

local MAP_ID = 1
local GATE = 0
local GATE_SECONDS = 3

function M.show()
  CMapResLinkMgr:getInstance():LoadDataFile()
  local map = CGameMap:getInstance()
  if not map:loadMap(MAP_ID, false, 0, 0) then
    print("map: cannot load map " .. MAP_ID)
    return
  end
  local size = map:getMapSize()
  print(string.format("map: %d loaded, %d x %d pixels, %d road points", map:getCurrentMapId(), size.width,
                      size.height, map:getRoadDataSize()))

  local waited, closed = 0, true
  CAppDelegate:getInstance():RegistScriptUpdate("map.gate", CLuaFunction:create(function(dt)
    waited = waited + dt
    if waited < GATE_SECONDS then
      return
    end
    waited = 0
    map:SetDynamicBlockState(GATE, closed)
    closed = not closed
  end))
end

return M
