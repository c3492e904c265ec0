-- The demo's launcher: the first script the client runs. It shows script errors on screen, then
-- opens the title screen.

local errors = require("assets.script.demo.errors")
errors.install()

require("assets.script.demo.title").show()
