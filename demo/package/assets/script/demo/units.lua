-- Map units: villagers and a jump point on the village, loaded from assets/map/unit.bin and shown
-- as characters while they are near the view. Stepping onto a jump point, or the demo's timer,
-- takes the player through it to the map its link names, where it arrives beside that map's own
-- jump point.

local M = {}

local NPC, JUMP = 0, 6
local REACH = 40          -- map pixels: standing this near a jump point uses it
local FIRST_JUMP_SECONDS = 2 -- the demo jumps on its own after this long, then every JUMP_SECONDS,
local JUMP_SECONDS = 15      -- when nobody walks onto the jump point
local NPC_TINTS = {{255, 220, 160}, {170, 220, 255}, {200, 255, 170}}

local function dress(chara)
  local kind = chara:GetCharTypeID()
  if kind == NPC then
    chara:SetResCode(0, 1000)
    chara:SetPart(0, 5)
    chara:SetPart(2, 5)
    local tint = NPC_TINTS[chara:GetIndex() % #NPC_TINTS + 1]
    chara:SetColor(tint[1], tint[2], tint[3])
  elseif kind == JUMP then
    chara:SetResCode(2, 1200)
    chara:SetPart(0, 1)
    chara:SetColor(120, 160, 255)
  end
  chara:SetAction(0, false)
end

-- Fetched on every use: the manager goes with the map when the map is destroyed.
local function unitMgr()
  return CMapUnitMgr:getInstance()
end

local function distance(x1, y1, x2, y2)
  return math.sqrt((x1 - x2) ^ 2 + (y1 - y2) ^ 2)
end

-- The map's jump point: its id and position, id 0 when it has none.
local function jumpPoint(mapId)
  local id, x, y = unitMgr():getMapJumpPoint(mapId, JUMP, 0, 0, 0)
  return id, x, y
end

local function jump(role, fromMap, jumpId)
  local units = unitMgr()
  local target = units:getLinkMapIdByMapInfo(fromMap, 0, jumpId)
  if target == 0 then
    return false
  end
  local map = CGameMap:getInstance()
  map:clearAllMapObj()
  if not map:loadMap(target, false, 0, 0) then
    print(string.format("units: map %d cannot be loaded", target))
    return false
  end
  local arrival = units:getMapJumpPointVec(target, JUMP, 0)
  -- Beside the arrival point, out of its reach, so the player is not taken straight back.
  if role then
    role:SetPos(math.floor(arrival.x) + 64, math.floor(arrival.y) + 32, true)
  end
  require("assets.script.demo.monsters").onMapEntered(target)
  print(string.format("units: through jump point %d of map %d to map %d, arriving by jump point %d at (%d, %d)",
                      jumpId, fromMap, target, units:getCurJumpId(), arrival.x, arrival.y))
  return true
end

local function listUnits(mapId)
  local lines = {}
  unitMgr():getAllUnitInfoById(mapId, CLuaFunction:create(function(unitMap, id, type, x, y, target)
    if id then
      lines[#lines + 1] = string.format("%d (type %d) at (%d, %d)%s", id, type, x, y,
                                        target ~= 0 and (" to map " .. target) or "")
    end
  end))
  print(string.format("units: map %d has %s", mapId, table.concat(lines, ", ")))
end

-- Loads the units before the first map is loaded, so that map's units are indexed with it.
function M.start()
  local units = unitMgr()
  units:loadAllUnitData()
  print(string.format("units: %d maps with units", units:getDataNum()))
  for i = 0, units:getDataNum() - 1 do
    listUnits((units:getMapInfoByOrder(i, 0, 0)))
  end
  CCharaMgr:getInstance():SetExtraInfoBindHandler(CLuaFunction:create(dress))

  local waited, due = 0, FIRST_JUMP_SECONDS
  CAppDelegate:getInstance():RegistScriptUpdate("units.jump", CLuaFunction:create(function(dt)
    local map = CGameMap:getInstance()
    local mapId = map:getCurrentMapId()
    local jumpId, jx, jy = jumpPoint(mapId)
    if jumpId == 0 then
      return
    end
    local role = CCharaMgr:getInstance():GetRole()
    waited = waited + dt
    local standing = role and not role:isMoveing() and
                     distance(role:GetWorldPosX(), role:GetWorldPosY(), jx, jy) <= REACH
    if standing or waited >= due then
      waited, due = 0, JUMP_SECONDS
      jump(role, mapId, jumpId)
    end
  end))
end

return M
