-- The demo's launcher: the first script the client runs. The launch flow comes first: it installs
-- the game's files from the package and the updates from the version server. Then script errors
-- are shown on screen, the loading screen brings the pictures in from the packs, the title screen
-- opens, and from it the game, online with the development game server.

require("assets.script.demo.update.launch").run(function()
  local errors = require("assets.script.demo.errors")
  errors.install()

  require("assets.script.demo.loading").run(function()
    require("assets.script.demo.title").show(function()
      require("assets.script.demo.game.scene").start()
    end)
  end)
end)
