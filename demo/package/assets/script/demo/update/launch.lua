-- The launch flow: brings the storage's packs in line with the package, asks the version server,
-- downloads and installs the updates it offers, and shows the game servers; then hands over.
--
-- It lives in an "update/" folder because the packs never serve such paths: on the very first
-- start the packs are not on the storage yet, so this script must be a loose file of the package.

local config = require("assets.script.ServerConfig")

local M = {}

local LAYER = 4
-- The files "packtool update" writes; nothing else the server names is ever written.
local UPDATE_FILES = {
  ["pack_update.bin"] = true,
  ["pack_update_record.bin"] = true,
  ["pack_update_md5.bin"] = true,
}
local VERSION_WAIT = 10 -- seconds without a version list before going on without one

local layer, title, status, details
local finished = false

local function say(text)
  print("launch: " .. text)
  if not finished then
    status:setString(text)
  end
end

local function callback(fn)
  return CLuaFunction:create(fn)
end

local function later(delay, key, fn)
  layer:scheduleOnceScript(callback(fn), delay, key)
end

local function buildScreen()
  layer = CLayerManager:getInstance():GetLayer(LAYER)
  local r = SmartResolution:sharedResolution()
  local c = r:getCenter()
  title = engine.Label:create("Starting", "Arial", 36)
  title:setPosition(c.x, c.y + 120)
  layer:addChild(title)
  status = engine.Label:create("", "Arial", 22)
  status:setPosition(c.x, c.y + 60)
  layer:addChild(status)
  details = engine.Label:create("", "Arial", 18)
  details:setAnchorPoint({x = 0.5, y = 1})
  details:setPosition(c.x, c.y + 20)
  details:setDimensions(900, 0)
  layer:addChild(details)
end

local function assetsFolder()
  return engine.FileUtils:getInstance():getWritablePath() .. "assets/"
end

local function notice()
  return engine.FileUtils:getInstance():getStringFromFile("assets/data/demo/notice.txt")
end

local function finish(servers, onDone)
  if finished then
    return
  end
  finished = true
  later(1.5, "launch.handover", function()
    for _, label in ipairs({title, status, details}) do
      label:removeFromParent()
    end
    print("launch: done")
    onDone(servers)
    if config.quitAfterLaunch then
      later(3, "launch.quit", function()
        print("launch: leaving after the launch")
        engine.Director:getInstance():endMainLoop()
      end)
    end
  end)
end

local function showServers(onDone)
  if finished then
    return
  end
  local servers = {}
  local lines = {}
  CHttpGetMgr:getInstance():GetServerList(callback(function(id, type, index, sn, name, ip, port, state, status_,
                                                            tips, time, areaId, areaName)
    if id == nil then
      return
    end
    servers[#servers + 1] = {id = id, type = type, index = index, sn = sn, name = name, ip = ip, port = port,
                             state = state, status = status_, tips = tips, time = time, areaId = areaId,
                             areaName = areaName}
    local line = string.format("%d %s %s:%d (%s)", id, name, ip, port, areaName)
    print("launch: server " .. line)
    lines[#lines + 1] = line
  end))
  title:setString("Servers")
  say(#servers .. " game servers")
  details:setString(notice() .. "\n\n" .. table.concat(lines, "\n"))
  print("launch: notice: " .. notice())
  finish(servers, onDone)
end

local function removeUpdateFiles()
  for name in pairs(UPDATE_FILES) do
    os.remove(assetsFolder() .. name)
  end
end

-- Installs the downloaded files into the packs; then looks for the next update.
local function install(version, onInstalled, onFailed)
  local updates = CUpdateUtil:getInstance()
  updates:SetUpdateFileLuaCallback(callback(function(result)
    updates:destroyUpdateFile()
    removeUpdateFiles()
    if result == 1 then
      CVersionMgr:getInstance():SetVersion(version, true)
      CLaunchMgr:getInstance():init()
      say("update " .. version .. " installed")
      onInstalled()
    else
      onFailed("update " .. version .. " could not be installed")
    end
  end))
  updates:startUpdateFile()
end

local function writeFile(path, bytes)
  local file = io.open(path, "wb")
  if not file then
    return false
  end
  local ok = file:write(bytes)
  file:close()
  return ok ~= nil
end

-- "NAME MD5 SIZE" lines; only the update's own file names are taken.
local function parseFileList(text)
  local files = {}
  for name, md5 in text:gmatch("(%S+) (%x+) %d+\n") do
    if UPDATE_FILES[name] then
      files[#files + 1] = {name = name, md5 = md5}
    end
  end
  return files
end

-- Fetches the update's files one after the other, then checks every one against its digest.
local function download(version, onReady, onFailed)
  local base = config.versionServer .. "/update/" .. version .. "/"
  engine.HttpClient:get(base .. "files", "update.files", callback(function(code, body)
    if code ~= 200 then
      return onFailed("no file list for update " .. version .. " (" .. code .. ")")
    end
    local files = parseFileList(body)
    if #files ~= 3 then
      return onFailed("update " .. version .. " is incomplete")
    end
    local function fetch(i)
      if i > #files then
        for _, f in ipairs(files) do
          if not CUpdateUtil:getInstance():checkUpdateZipMd5(f.name, f.md5) then
            return onFailed(f.name .. " of update " .. version .. " is damaged")
          end
        end
        return onReady()
      end
      local f = files[i]
      say(string.format("downloading update %s (%d/%d)", version, i, #files))
      engine.HttpClient:get(base .. f.name, "update.file", callback(function(fileCode, bytes)
        if fileCode ~= 200 or not writeFile(assetsFolder() .. f.name, bytes) then
          return onFailed("cannot download " .. f.name .. " of update " .. version)
        end
        fetch(i + 1)
      end))
    end
    fetch(1)
  end))
end

-- One update after the other until the version server has nothing newer.
local function updateAll(onDone)
  local versions = CVersionMgr:getInstance()
  local function failed(text)
    say(text)
    showServers(onDone)
  end
  versions:GetNextUpdateVersion(callback(function(due, sectionChange, major, minor, patch)
    if due == 0 then
      say("up to date at " .. versions:GetVersionStr())
      return showServers(onDone)
    end
    local version = string.format("%d.%d.%d", major, minor, patch)
    say("update " .. version .. " available" .. (sectionChange == 1 and " (new section)" or ""))
    download(version, function()
      install(version, function() updateAll(onDone) end, failed)
    end, failed)
  end))
end

local function checkVersions(onDone)
  title:setString("Checking for updates")
  say("asking " .. config.versionServer)
  local answered = false
  CVersionMgr:getInstance():GetDataPHP(config.versionServer .. "/version?channel=demo", callback(function(result)
    answered = true
    if result ~= 0 then
      say("the version server cannot be reached")
      return showServers(onDone)
    end
    say(CVersionMgr:getInstance():GetCurrentUpdateNum() .. " updates to apply")
    updateAll(onDone)
  end))
  later(VERSION_WAIT, "launch.versionwait", function()
    if not answered then
      say("no version list from the server")
      showServers(onDone)
    end
  end)
end

-- onDone(servers) runs once the game's files are ready; servers is the list of game servers
-- (empty when the version server could not be asked).
function M.run(onDone)
  buildScreen()
  title:setString("Preparing the game's files")
  say("checking the storage against the package")
  CLaunchMgr:getInstance():checkAssets(callback(function(state)
    if state ~= 1 then
      title:setString("Cannot start")
      say("the game's files cannot be installed on this device")
      return
    end
    say("files ready at version " .. CVersionMgr:getInstance():GetVersionStr())
    checkVersions(onDone)
  end), false)
end

return M
