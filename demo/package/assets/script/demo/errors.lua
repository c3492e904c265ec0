-- Script errors reported by the client appear at the bottom of the screen, in red.

local M = {}

local label

function M.install()
  label = engine.Label:create("", "Arial", 16)
  label:setAnchorPoint({x = 0, y = 0})
  label:setPosition(8, 8)
  label:setTextColor({r = 255, g = 80, b = 80, a = 255})
  label:setDimensions(940, 0)
  CLayerManager:getInstance():AddToLayer(6, label, 1)
  CLuaErrorUtil:getInstance():setLuaDelegate(CLuaFunction:create(function(text)
    print(text)
    label:setString(text)
  end))
end

return M
