-- The village: a streamed piece map several screens wide, where the game begins; the gate in its
-- wall opens and closes every few seconds (a dynamic block the path search walks around).

local M = {}

local MAP_ID = 1
local GATE = 0
local GATE_SECONDS = 3

-- Loads the village; false when it cannot be loaded.
function M.show()
  CMapResLinkMgr:getInstance():LoadDataFile()
  local map = CGameMap:getInstance()
  if not map:loadMap(MAP_ID, false, 0, 0) then
    print("map: cannot load map " .. MAP_ID)
    return false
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
  return true
end

return M
