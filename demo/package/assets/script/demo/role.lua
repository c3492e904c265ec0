-- The player's own character on the village map, drawn from its parts (body, weapon and hair of
-- resource 1000) by the character manager: it walks by path search to every tap and the camera
-- follows it. A monster stands beside the start and flinches with a red flash now and then.

local M = {}

local FLINCH_SECONDS = 2.5

local function startPoint(map)
  local size = map:getMapSize()
  return math.floor(size.width / 2), math.floor(size.height / 2)
end

local function dress(chara, resType, code, body)
  chara:SetResCode(resType, code)
  chara:SetPart(0, body)
end

function M.start()
  local map = CGameMap:getInstance()
  if map:getMapWidth() == 0 then
    return
  end
  local mgr = CCharaMgr:getInstance()
  mgr:CreateRole()
  local role = mgr:GetRole()
  role:SetIndex(1)
  dress(role, 0, 1000, 5)
  local x, y = startPoint(map)
  role:SetPos(x, y, true)
  role:SetAction(0, false)

  local monster = mgr:AddChara(2, 1)
  dress(monster, 2, 1200, 1)
  monster:SetPos(x + 96, y + 32, true)
  monster:SetDir(4)

  local app = CAppDelegate:getInstance()
  local walking, waited = false, 0
  app:RegistScriptUpdate("role.demo", CLuaFunction:create(function(dt)
    if walking and not role:isMoveing() then
      walking = false
      print(string.format("role: arrived at (%d, %d) facing %d", role:GetWorldPosX(), role:GetWorldPosY(),
                          role:GetDir()))
    end
    waited = waited + dt
    if waited >= FLINCH_SECONDS then
      waited = 0
      monster:ToBeHit(true)
      monster:ToBeShake(200, true)
    end
  end))
  app:RegistScripttouchEnd("role.walk", CLuaFunction:create(function(tx, ty)
    walking = role:RunAStarToPos(tx, ty, false)
    print(string.format("role: to (%d, %d) %s", tx, ty, walking and "by path" or "refused"))
  end))
end

return M
