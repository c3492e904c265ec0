-- Map units: villagers and a jump point on the village, loaded from assets/map/unit.bin and shown
-- as characters while they are near the view. Stepping onto a jump point takes the player through
-- it to the map its link names, where it arrives beside that map's own jump point.

local M = {}

local NPC, JUMP = 0, 6
local REACH = 40          -- map pixels: standing this near a jump point uses it
local LABEL_HEIGHT = 100  -- pixels above a unit's feet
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
    -- A blue ghost with its name over it, so it is not taken for a monster.
    chara:SetResCode(2, 1200)
    chara:SetPart(0, 1)
    chara:SetColor(120, 160, 255)
    chara:SetAlpha(0.6)
    local label = engine.Label:create("jump point", "Arial", 14)
    label:setPosition(0, LABEL_HEIGHT)
    chara:addChild(label, 10)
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
function M.jumpPoint(mapId)
  local id, x, y = unitMgr():getMapJumpPoint(mapId, JUMP, 0, 0, 0)
  return id, x, y
end

-- Called with the new map's id after every change of map through a jump point.
M.onMapEntered = nil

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
  -- The player comes out of the arrival point and jumps clear of it.
  if role then
    local x, y = math.floor(arrival.x), math.floor(arrival.y)
    role:SetPos(x, y, true)
    role:JumpToPos(x + 64, y + 32, role:GetMoveSpeed(), false)
  end
  print(string.format("units: through jump point %d of map %d to map %d, arriving by jump point %d at (%d, %d)",
                      jumpId, fromMap, target, units:getCurJumpId(), arrival.x, arrival.y))
  if M.onMapEntered then
    M.onMapEntered(target)
  end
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

  -- A jump point takes the player only once it has been out of its reach: one who has just come
  -- through it is not sent straight back.
  local armed = true
  CAppDelegate:getInstance():RegistScriptUpdate("units.jump", CLuaFunction:create(function()
    local role = CCharaMgr:getInstance():GetRole()
    if not role then
      return
    end
    local mapId = CGameMap:getInstance():getCurrentMapId()
    local jumpId, jx, jy = M.jumpPoint(mapId)
    if jumpId == 0 then
      return
    end
    local near = distance(role:GetWorldPosX(), role:GetWorldPosY(), jx, jy) <= REACH
    if not near then
      armed = true
    elseif armed and not role:isMoveing() and jump(role, mapId, jumpId) then
      armed = false
    end
  end))
end

return M
