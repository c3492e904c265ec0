-- Behaviour trees for the demo's monsters: the trees of bev_tree.bin (CBevTreeDataMgr) walked
-- with a blackboard. The native side stores the node kinds as plain numbers; their meaning is
-- here.
--
-- basetype: what a node is
--   1 ROOT      the top of a tree: tries its children in order like a selector
--   2 SEQUENCE  runs its children in order; fails at the first that fails
--   3 CONDITION asks the blackboard a question (exectype: which one; params: its numbers)
--   4 SELECTOR  tries its children in order; succeeds at the first that succeeds
--   5 ACTION    does something, possibly over several ticks (exectype: which; params: its numbers)
--
-- Each tick returns SUCCESS, FAILURE or RUNNING. A RUNNING action is resumed on the next tick
-- with the memory it kept; an action that was running but is no longer reached (a branch of
-- higher priority took over, or a guard failed) is halted so it can stop what it started.
-- Selectors are reactive: they look at their children from the first every tick, so a more
-- important branch can interrupt a running one. Sequences resume at their running child but
-- check the conditions before it again first, so a guard that no longer holds ends the sequence.
--
-- What the conditions and actions mean is given by the caller as handlers:
--   handlers.conditions[exectype] = function(bb, params) -> bool
--   handlers.actions[exectype] = { tick = function(bb, params, memory, first) -> status,
--                                  halt = function(bb, params, memory) (optional) }
-- params is a table of the node's eight numbers (1-based); memory is a table kept per node while
-- the action runs, first is true on the tick the action (re)starts.

local M = {}

M.ROOT, M.SEQUENCE, M.CONDITION, M.SELECTOR, M.ACTION = 1, 2, 3, 4, 5
M.SUCCESS, M.FAILURE, M.RUNNING = "success", "failure", "running"

local PARAMS = 8
local MAX_CHILDREN = 9

local SUCCESS, FAILURE, RUNNING = M.SUCCESS, M.FAILURE, M.RUNNING

-- The native tree read once into plain tables: walking these costs no calls into the client.
-- Every node gets a key that spells its path from the root (the same digits as the native ids).
local function compile(native, key)
  local node = { kind = native:basetype(), exec = native:exectype(), key = key, params = {}, children = {} }
  for i = 0, PARAMS - 1 do
    node.params[i + 1] = native:getParaByOrder(i)
  end
  for i = 0, math.min(native:child_num(), MAX_CHILDREN) - 1 do
    node.children[i + 1] = compile(native:get_child(i), key * 10 + i + 1)
  end
  return node
end

M.compile = function(native) return compile(native, 0) end

local cache = {}

-- Tree `id` of the loaded trees, compiled on first use; nil when there is no such tree.
function M.tree(id)
  local tree = cache[id]
  if tree == nil then
    local native = CBevTreeDataMgr:getInstance():GetBevTree(id)
    tree = native and M.compile(native) or false
    cache[id] = tree
  end
  return tree or nil
end

-- Loads the trees of bev_tree.bin again and forgets every compiled one.
function M.load()
  cache = {}
  local mgr = CBevTreeDataMgr:getInstance()
  mgr:ReleaseAll()
  return mgr:LoadBevTreeData()
end

local warned = {}

local function unknown(node)
  local what = node.kind .. "/" .. node.exec
  if not warned[what] then
    warned[what] = true
    print(string.format("bevtree: node %d has no meaning here (basetype %d, exectype %d)", node.key, node.kind,
                        node.exec))
  end
  return FAILURE
end

-- A walker's own state: the memories of its running nodes, by node key. Every monster has one.
function M.newState()
  return { memory = {}, ran = {}, running = {} }
end

local tick

local function memoryOf(state, node)
  local memory = state.memory[node.key]
  local first = memory == nil
  if first then
    memory = {}
    state.memory[node.key] = memory
  end
  state.ran[node.key] = node
  return memory, first
end

local function forget(state, node)
  state.memory[node.key] = nil
  state.ran[node.key] = nil
end

local function runAction(node, bb, handlers, state)
  local action = handlers.actions[node.exec]
  if not action then
    return unknown(node)
  end
  local memory, first = memoryOf(state, node)
  local status = action.tick(bb, node.params, memory, first)
  if status ~= RUNNING then
    forget(state, node)
  end
  return status
end

local function runCondition(node, bb, handlers)
  local condition = handlers.conditions[node.exec]
  if not condition then
    return unknown(node)
  end
  return condition(bb, node.params) and SUCCESS or FAILURE
end

local function runSelector(node, bb, handlers, state)
  for _, child in ipairs(node.children) do
    local status = tick(child, bb, handlers, state)
    if status ~= FAILURE then
      return status
    end
  end
  return FAILURE
end

local function runSequence(node, bb, handlers, state)
  local memory = memoryOf(state, node)
  local resume = memory.resume or 1
  for i, child in ipairs(node.children) do
    if i >= resume or child.kind == M.CONDITION then
      local status = tick(child, bb, handlers, state)
      if status ~= SUCCESS then
        if status == RUNNING then
          memory.resume = i
        else
          forget(state, node)
        end
        return status
      end
    end
  end
  forget(state, node)
  return SUCCESS
end

local runners = {
  [M.ROOT] = runSelector,
  [M.SELECTOR] = runSelector,
  [M.SEQUENCE] = runSequence,
  [M.CONDITION] = runCondition,
  [M.ACTION] = runAction,
}

tick = function(node, bb, handlers, state)
  local run = runners[node.kind]
  if not run then
    return unknown(node)
  end
  return run(node, bb, handlers, state)
end

-- Halts what ran last tick and was not reached again in this one (its memory is still there but
-- this tick did not touch it).
local function haltLeftBehind(state, handlers)
  for key, node in pairs(state.running) do
    if state.ran[key] == nil and state.memory[key] ~= nil then
      local action = node.kind == M.ACTION and handlers.actions[node.exec]
      if action and action.halt then
        action.halt(state.bb, node.params, state.memory[key])
      end
      state.memory[key] = nil
    end
    state.running[key] = nil
  end
  state.running, state.ran = state.ran, state.running
end

-- One tick of `tree` (compiled) for the walker `state` with the blackboard `bb`.
function M.tick(tree, bb, handlers, state)
  state.bb = bb
  local status = tick(tree, bb, handlers, state)
  haltLeftBehind(state, handlers)
  return status
end

-- Halts everything the walker has running (its monster is gone or its tree changes).
function M.halt(state, handlers)
  for key in pairs(state.ran) do
    state.ran[key] = nil
  end
  haltLeftBehind(state, handlers)
end

return M
