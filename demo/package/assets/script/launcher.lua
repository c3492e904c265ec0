-- The demo's launcher: the first script the client runs. The launch flow comes first: it installs
-- the game's files from the package and the updates from the version server. Then script errors
-- are shown on screen and the title screen opens, both read from the packs.

require("assets.script.demo.update.launch").run(function()
  local errors = require("assets.script.demo.errors")
  errors.install()

  require("assets.script.demo.title").show()
end)
