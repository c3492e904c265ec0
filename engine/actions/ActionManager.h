#pragma once
// Runs every node's actions once per frame, with pause and resume per node. An action's first step
// is the first pass after it started, with that frame's whole dt, whether it started between
// frames or during one (from game code or from another action). Safe against changes made while
// it runs: an action may start or stop actions on any node, or take its node off the stage, from
// inside its step.

#include "engine/actions/Action.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <memory_resource>
#include <unordered_map>
#include <vector>

namespace engine {

class Node;

class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Starts the action on the node now; both are retained while it runs. `paused` sets the
    // node's paused state when the node has no other running action (otherwise it keeps its
    // state). Refused, with a log line, for an action that is already running.
    void addAction(Action* action, Node* target, bool paused);

    // Removed actions are stopped (their stop() runs) and then released.
    void removeAllActions();
    void removeAllActionsFromTarget(Node* target);
    void removeAction(Action* action);
    // The first running action of the node with the tag.
    void removeActionByTag(int tag, Node* target);
    void removeAllActionsByTag(int tag, Node* target);

    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    size_t getNumberOfRunningActions() const;

    // A paused node keeps its actions, but they get no time.
    void pauseTarget(Node* target);
    void resumeTarget(Node* target);
    bool isTargetPaused(const Node* target) const;

    // One pass: each running action of each unpaused node steps dt, in the order they were added;
    // finished actions are stopped and removed.
    void update(float dt);

private:
    struct Entry;
    struct TargetActions;
    class Busy;

    TargetActions* find(const Node* target) const;
    TargetActions& targetFor(Node* target, bool paused);
    void stepTarget(size_t targetIndex, float dt);
    void prefetchAhead(size_t targetIndex) const;
    // Marks the entry removed and stops its action; everything is released when no call is busy.
    void removeEntry(TargetActions& actions, size_t index);
    void removeMatching(Node* target, const std::function<bool(const Action&)>& matches, bool firstOnly);
    void collect();
    void closeEmptySlots();

    // In the order nodes got their first action; a node without actions leaves an empty slot
    // (null) until enough of them pile up to be worth closing.
    std::vector<std::unique_ptr<TargetActions>> _targets;
    // Records of nodes that lost their last action, kept with their entry buffers for the next
    // node that gets one: sprites that change animation do both every few frames.
    std::vector<std::unique_ptr<TargetActions>> _spareTargets;
    // The map's nodes come from this pool, so a node leaving and another joining reuse them.
    std::pmr::unsynchronized_pool_resource _byTargetNodes;
    std::pmr::unordered_map<const Node*, TargetActions*> _byTarget{&_byTargetNodes};
    std::vector<TargetActions*> _withRemovals;
    // collect()'s buffers, kept between calls.
    std::vector<TargetActions*> _collecting;
    std::vector<Ref*> _doomed;
    size_t _emptySlots = 0;
    uint64_t _pass = 0;
    int _busy = 0;
    bool _updating = false;
    bool _needsCollect = false;
};

} // namespace engine
