-- The demo's link to its development server (demo_server): connects in the background, logs in,
-- shows the connection state, and replays the kept moves the server missed after a reconnect.
--
-- Counters for a session's summary: net_demo.sent counts every message this client handed to the
-- connection (the login included; kept messages resent after a reconnect are not counted again),
-- net_demo.received every message from the server that reached the handler. The connection's
-- own status messages (connected, lost, ...) come from this client, not the server, so they are
-- not counted.
--
-- World changes go to net_demo.onWorld. Several modules may listen: each keeps the previous
-- handler and calls it, so none hides another:
--   local previous = net_demo.onWorld
--   net_demo.onWorld = function(event, ...)
--     if previous then previous(event, ...) end
--     -- this module's own reaction
--   end
local net_demo = {}

local PROTO = {
  STATUS = 65535, LOGIN = 1001, LOGIN_REPLY = 1002, ECHO = 1101, ECHO_REPLY = 1102,
  BURST = 1201, BURST_ITEM = 1202, CLOSE_ME = 1301, MOVE = 1401, MOVED = 1402, STATE = 2001,
  ENTER_MAP = 1501, PLAYER_APPEAR = 1502, PLAYER_GONE = 1503, PLAYER_MOVED = 1504,
  CAST = 1701, PLAYER_CAST = 1702, HIT = 1801,
  MONSTER_SPAWN = 1601, MONSTER_HP = 1602, MONSTER_DIED = 1603,
}
net_demo.PROTO = PROTO

local STATUS_TEXT = { [1] = "connected", [2] = "connect timed out", [3] = "connect failed", [4] = "connection lost" }

net_demo.state = "offline"
net_demo.history = {} -- every state shown, in order
net_demo.echoes = {}  -- texts the server echoed
net_demo.bursts = {}  -- indexes of the burst messages received
net_demo.moves = {}   -- sequence numbers of the moves the server acknowledged
net_demo.server = {}  -- tick, players and uptime of the last state message
net_demo.player = 0
net_demo.sent = 0
net_demo.received = 0
-- The shared world of the current map, as the server tells it.
net_demo.others = {}   -- player id -> { x, y, name } of the other players here (name: their account)
net_demo.casts = {}    -- { player, skill, x, y } of the other players' casts, in order
net_demo.monsters = {} -- monster id -> { kind, x, y, hp }
net_demo.kills = {}    -- { monster, killer } in order
-- Optional: function(event, ...) called for every world change, so a game can show it:
-- "appear" (player, x, y, name), "gone" (player), "moved" (player, x, y), "cast" (player, skill,
-- x, y), "spawn" (monster, { kind, x, y, hp }), "hp" (monster, hp, attacker), "died" (monster,
-- killer). See the header for listening beside another module.
net_demo.onWorld = nil

local function world(event, ...)
  if net_demo.onWorld then net_demo.onWorld(event, ...) end
end

local net, account, password

local function show(state, detail)
  net_demo.state = state
  net_demo.history[#net_demo.history + 1] = state
  print("[net] " .. state .. (detail and (": " .. detail) or ""))
end

local function begin()
  local coder = MsgCoder:GetInstance()
  coder:Reset()
  return coder
end

local function send(id, keep)
  net_demo.sent = net_demo.sent + 1
  if keep then return net:SendMsg(id, true) end
  return net:SendMsg(id)
end

local function login()
  local coder = begin()
  coder:PushString(account)
  coder:PushString(password)
  send(PROTO.LOGIN)
end

local handlers = {
  [PROTO.STATUS] = function(d)
    local status = d:PopInt()
    show(STATUS_TEXT[status] or ("status " .. status))
    if status == 1 then login() end
  end,
  [PROTO.LOGIN_REPLY] = function(d)
    local result, player, lastSeq = d:PopInt(), d:PopInt(), d:PopInt()
    if result ~= 0 then
      show("login refused", result == 2 and "the server takes no logins" or "wrong account or password")
      return
    end
    net_demo.player = player
    show("logged in", account .. " is player " .. player)
    net:SendNetCaches(lastSeq) -- what the server did not get before the connection was lost
  end,
  [PROTO.ECHO_REPLY] = function(d) net_demo.echoes[#net_demo.echoes + 1] = d:PopString() end,
  [PROTO.BURST_ITEM] = function(d) net_demo.bursts[#net_demo.bursts + 1] = d:PopInt() end,
  [PROTO.MOVED] = function(d)
    d:PopInt() d:PopInt()
    net_demo.moves[#net_demo.moves + 1] = d:PopInt()
  end,
  [PROTO.STATE] = function(d)
    net_demo.server = { tick = d:PopInt(), players = d:PopInt(), uptime = d:PopInt() }
  end,
  [PROTO.PLAYER_APPEAR] = function(d)
    local id, x, y, name = d:PopInt(), d:PopInt(), d:PopInt(), d:PopString()
    net_demo.others[id] = { x = x, y = y, name = name }
    print(string.format("[net] player %d (%s) appeared at %d, %d", id, name, x, y))
    world("appear", id, x, y, name)
  end,
  [PROTO.PLAYER_GONE] = function(d)
    local id = d:PopInt()
    net_demo.others[id] = nil
    print(string.format("[net] player %d is gone", id))
    world("gone", id)
  end,
  [PROTO.PLAYER_MOVED] = function(d)
    local id, x, y = d:PopInt(), d:PopInt(), d:PopInt()
    local other = net_demo.others[id] or {}
    other.x, other.y = x, y
    net_demo.others[id] = other
    world("moved", id, x, y)
  end,
  [PROTO.PLAYER_CAST] = function(d)
    local cast = { player = d:PopInt(), skill = d:PopInt(), x = d:PopInt(), y = d:PopInt() }
    net_demo.casts[#net_demo.casts + 1] = cast
    world("cast", cast.player, cast.skill, cast.x, cast.y)
  end,
  [PROTO.MONSTER_SPAWN] = function(d)
    local id = d:PopInt()
    local monster = { kind = d:PopInt(), x = d:PopInt(), y = d:PopInt(), hp = d:PopInt() }
    net_demo.monsters[id] = monster
    world("spawn", id, monster)
  end,
  [PROTO.MONSTER_HP] = function(d)
    local id, hp, attacker = d:PopInt(), d:PopInt(), d:PopInt()
    if net_demo.monsters[id] then net_demo.monsters[id].hp = hp end
    world("hp", id, hp, attacker)
  end,
  [PROTO.MONSTER_DIED] = function(d)
    local id, killer = d:PopInt(), d:PopInt()
    net_demo.monsters[id] = nil
    net_demo.kills[#net_demo.kills + 1] = { monster = id, killer = killer }
    world("died", id, killer)
  end,
}

local function on_message(decoder)
  local protocol = decoder:GetProtocal()
  if protocol ~= PROTO.STATUS then net_demo.received = net_demo.received + 1 end
  local handler = handlers[protocol]
  if handler then handler(decoder) end
end

local function on_async_connect(result)
  if result ~= 0 then show("connect failed", "the attempt could not start") end
end

-- The reason follows as a status message (unless the backlog holds it back).
local function on_disconnect() show("offline") end

function net_demo.start(host, port, name, secret)
  net = CNetManager:Instance()
  account, password = name, secret or ""
  net:PushUnBreakMsg(PROTO.BURST_ITEM) -- a burst is taken in as few frames as the limit allows
  net:PushSkipMsg(PROTO.STATE)         -- stale state messages go when the client falls behind
  net:SetMsgCallBack(CLuaFunction:create(on_message))
  net:SetDisConnectCallBack(CLuaFunction:create(on_disconnect))
  net:SetAsyncConnLuaCallback(CLuaFunction:create(on_async_connect))
  net_demo.host, net_demo.port = host, port
  net_demo.reconnect()
end

-- DEMO_SERVER ("127.0.0.1:PORT", as demo_server prints it), DEMO_ACCOUNT and DEMO_SERVER_PASSWORD.
function net_demo.startFromEnvironment()
  local address = os.getenv("DEMO_SERVER")
  if not address or address == "" then
    show("offline", "set DEMO_SERVER to the address demo_server prints to play online")
    return false
  end
  local host, port = address:match("^%[?([^%]]+)%]?:(%d+)$")
  port = tonumber(port)
  if not host or port < 1 or port > 65535 then
    show("offline", "DEMO_SERVER '" .. address .. "' is no HOST:PORT address such as 127.0.0.1:7000 " ..
      "(the one demo_server prints)")
    return false
  end
  net_demo.start(host, port, os.getenv("DEMO_ACCOUNT") or "hero", os.getenv("DEMO_SERVER_PASSWORD"))
  return true
end

function net_demo.reconnect()
  show("connecting", net_demo.host .. ":" .. net_demo.port)
  net:AsynConnectByLuaCallback(net_demo.host, net_demo.port)
end

function net_demo.stop()
  net:DisConnet()
  show("offline")
end

-- Kept: resent after a reconnect when the server has not confirmed it.
function net_demo.move(x, y)
  local coder = begin()
  coder:PushInt(x)
  coder:PushInt(y)
  return send(PROTO.MOVE, true)
end

-- Kept like a move: after a reconnect the server learns the map again.
function net_demo.enterMap(mapId, x, y)
  net_demo.others, net_demo.monsters = {}, {}
  local coder = begin()
  coder:PushInt(mapId)
  coder:PushInt(x)
  coder:PushInt(y)
  return send(PROTO.ENTER_MAP, true)
end

function net_demo.cast(skillId, x, y)
  local coder = begin()
  coder:PushInt(skillId)
  coder:PushInt(x)
  coder:PushInt(y)
  return send(PROTO.CAST)
end

-- The server decides: it answers with the monster's hit points left (and its death).
function net_demo.hit(monsterId, damage)
  local coder = begin()
  coder:PushInt(monsterId)
  coder:PushInt(damage)
  return send(PROTO.HIT)
end

function net_demo.echo(text)
  begin():PushString(text)
  return send(PROTO.ECHO)
end

function net_demo.burst(count)
  begin():PushInt(count)
  return send(PROTO.BURST)
end

function net_demo.askToBeDropped()
  begin()
  return send(PROTO.CLOSE_ME)
end

return net_demo
