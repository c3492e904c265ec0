-- Sprite looks beside the hero: recoloured copies (hue shifts), one that flashes with an additive
-- colour as a hit would, and one glowing with additive blending. They all draw in one batch with
-- the hero's sheet, whatever their look.

local M = {}

local GL_SRC_ALPHA, GL_ONE = 770, 1

function M.show(layer, c)
  local copies = {}
  for i, hue in ipairs({0, 90, 180, 270}) do
    local copy = engine.Sprite:create("assets/image/demo/hero.png")
    copy:setPosition(c.x - 200 + i * 60, c.y - 150)
    copy:setScale(0.6)
    if hue ~= 0 then
      copy:setHSL(hue, 0, 0)
    end
    layer:addChild(copy, 2)
    copies[i] = copy
  end
  local glow = engine.Sprite:create("assets/image/demo/hero.png")
  glow:setPosition(c.x + 140, c.y - 150)
  glow:setScale(0.6)
  glow:setBlendFunc(GL_SRC_ALPHA, GL_ONE)
  layer:addChild(glow, 2)

  -- The first copy flashes red for a few frames every second.
  local frame = 0
  CAppDelegate:getInstance():RegistScriptUpdate("looks.flash", CLuaFunction:create(function()
    frame = frame + 1
    if frame % 30 == 0 then
      copies[1]:setAdditiveColor(110 / 255, 100 / 255, 100 / 255)
    elseif frame % 30 == 4 then
      copies[1]:clearAdditiveColor()
    end
  end))
end

return M
