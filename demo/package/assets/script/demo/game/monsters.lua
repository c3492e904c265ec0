-- The monsters of the game, reached through this one place: the monsters module when the
-- package has it, otherwise an empty table, so the game runs without monsters.

local ok, monsters = pcall(require, "assets.script.demo.monsters")
if not ok then
  print("game: playing without monsters (" .. tostring(monsters):match("^[^\n]*") .. ")")
  return {}
end
return monsters
