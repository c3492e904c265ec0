-- A character's logic walking a square on the title screen: the hero picture rides on it, and its
-- position reports (one per tile it enters) are counted and printed at every corner.

local M = {}

local kSide = 160

function M.start(layer, x, y)
  local walker = CBaseChara:new()
  walker:SetCharTypeID(3)
  walker:SetIndex(1)
  walker:SetMoveSpeed(160)
  walker:SetMoveShouldSend(true)
  walker:SetPos(x, y, true)
  layer:addChild(walker)
  walker:addChild(engine.Sprite:create("assets/image/demo/hero.png"))

  local reports = 0
  walker:RegistScriptDestFunc(CLuaFunction:create(function(px, py)
    reports = reports + 1
  end))

  local corners = {{x + kSide, y}, {x + kSide, y + kSide}, {x, y + kSide}, {x, y}}
  local next = 1
  CAppDelegate:getInstance():RegistScriptUpdate("walker", CLuaFunction:create(function(dt)
    walker:Update(dt)
    if not walker:isMoveing() then
      if reports > 0 then
        print(string.format("walker at corner (%d, %d) facing %d after %d tile reports",
          walker:GetWorldPosX(), walker:GetWorldPosY(), walker:GetDir(), reports))
        reports = 0
      end
      walker:RunToPos(corners[next][1], corners[next][2])
      next = next % #corners + 1
    end
  end))
  return walker
end

return M
