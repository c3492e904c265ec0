#pragma once
// The scene-graph element: a transform (position, anchor, size, scale, rotation, skew), children
// ordered by local z, cascading colour and opacity, scheduling tied to its life on stage, and the
// shader program state it draws with.

#include "engine/base/Geometry.h"
#include "engine/base/Mat4.h"
#include "engine/base/Ref.h"
#include "engine/director/Scheduler.h"
#include "engine/renderer/GLProgramState.h"

#include <cstdint>
#include <string>
#include <vector>

namespace engine {

class Action;
class ActionManager;
class Renderer;

class Node : public Ref {
public:
    static constexpr int INVALID_TAG = -1;
    // Passed down by visit: this node's world transform changed since its last visit.
    static constexpr uint32_t FLAGS_TRANSFORM_DIRTY = 1;

    static Node* create();
    Node();
    ~Node() override;
    virtual bool init() { return true; }

    // Position of the anchor point in the parent's space (of the lower-left corner when the anchor
    // is ignored for position).
    void setPosition(Vec2 position);
    void setPosition(float x, float y) { setPosition(Vec2(x, y)); }
    Vec2 getPosition() const { return _position; }
    void setPositionX(float x) { setPosition(Vec2(x, _position.y)); }
    void setPositionY(float y) { setPosition(Vec2(_position.x, y)); }
    float getPositionX() const { return _position.x; }
    float getPositionY() const { return _position.y; }
    void setPositionZ(float z);
    float getPositionZ() const { return _positionZ; }

    // (0, 0) lower-left to (1, 1) upper-right of the content; the pivot of scale and rotation.
    void setAnchorPoint(Vec2 anchor);
    Vec2 getAnchorPoint() const { return _anchorPoint; }
    Vec2 getAnchorPointInPoints() const { return _anchorPointInPoints; }
    virtual void setContentSize(const Size& size);
    const Size& getContentSize() const { return _contentSize; }
    // Layers and scenes keep their lower-left corner at the position whatever the anchor is.
    void setIgnoreAnchorPointForPosition(bool ignore);
    bool isIgnoreAnchorPointForPosition() const { return _ignoreAnchorPointForPosition; }

    void setScale(float scale) { setScale(scale, scale); }
    void setScale(float scaleX, float scaleY);
    void setScaleX(float scaleX) { setScale(scaleX, _scaleY); }
    void setScaleY(float scaleY) { setScale(_scaleX, scaleY); }
    float getScale() const { return _scaleX; }
    float getScaleX() const { return _scaleX; }
    float getScaleY() const { return _scaleY; }
    // Degrees, clockwise on screen.
    void setRotation(float degrees);
    float getRotation() const { return _rotation; }
    // Degrees; x shears along x in proportion to y, y along y in proportion to x.
    void setSkewX(float degrees);
    void setSkewY(float degrees);
    float getSkewX() const { return _skewX; }
    float getSkewY() const { return _skewY; }

    virtual void setVisible(bool visible) { _visible = visible; }
    bool isVisible() const { return _visible; }

    // Children draw in ascending local z; equal z keeps the order they were added in (a child
    // moved to another z comes after the children already there).
    void setLocalZOrder(int z);
    int getLocalZOrder() const { return _localZOrder; }
    void addChild(Node* child);
    void addChild(Node* child, int localZOrder);
    void addChild(Node* child, int localZOrder, int tag);
    void addChild(Node* child, int localZOrder, const std::string& name);
    void reorderChild(Node* child, int localZOrder);
    void sortAllChildren()
    {
        if (_reorderChildDirty)
            sortChildrenByZ();
    }
    Node* getChildByTag(int tag) const;
    Node* getChildByName(const std::string& name) const;
    const std::vector<Node*>& getChildren() const { return _children; }
    size_t getChildrenCount() const { return _children.size(); }
    Node* getParent() const { return _parent; }
    void setTag(int tag) { _tag = tag; }
    int getTag() const { return _tag; }
    void setName(const std::string& name) { _name = name; }
    const std::string& getName() const { return _name; }

    // Removing with clean-up stops the node's timers and updates (and its actions).
    void removeFromParent() { removeFromParentAndCleanup(true); }
    void removeFromParentAndCleanup(bool cleanup);
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeChildByName(const std::string& name, bool cleanup = true);
    void removeAllChildren() { removeAllChildrenWithCleanup(true); }
    void removeAllChildrenWithCleanup(bool cleanup);

    // The displayed value is the node's own value scaled by its parent's displayed value when the
    // parent cascades (x / 255), else the node's own.
    void setOpacity(uint8_t opacity);
    uint8_t getOpacity() const { return _realOpacity; }
    uint8_t getDisplayedOpacity() const { return _displayedOpacity; }
    void setColor(const Color3B& color);
    const Color3B& getColor() const { return _realColor; }
    const Color3B& getDisplayedColor() const { return _displayedColor; }
    void setCascadeOpacityEnabled(bool enabled);
    bool isCascadeOpacityEnabled() const { return _cascadeOpacityEnabled; }
    void setCascadeColorEnabled(bool enabled);
    bool isCascadeColorEnabled() const { return _cascadeColorEnabled; }
    virtual void updateDisplayedOpacity(uint8_t parentOpacity);
    virtual void updateDisplayedColor(const Color3B& parentColor);

    // On stage: onEnter when the node joins a running scene (its schedules resume), onExit when
    // it leaves (they pause); cleanup stops them for good.
    virtual void onEnter();
    virtual void onExit();
    virtual void cleanup();
    bool isRunning() const { return _running; }

    void scheduleUpdate() { scheduleUpdateWithPriority(0); }
    void scheduleUpdateWithPriority(int priority);
    void unscheduleUpdate();
    virtual void update(float) {}
    void schedule(const Scheduler::Callback& callback, const std::string& key);
    void schedule(const Scheduler::Callback& callback, float interval, const std::string& key);
    void schedule(const Scheduler::Callback& callback, float interval, unsigned repeat, float delay,
                  const std::string& key);
    void scheduleOnce(const Scheduler::Callback& callback, float delay, const std::string& key);
    void unschedule(const std::string& key);
    bool isScheduled(const std::string& key) const;
    // Every timer of the node; its update stays.
    void unscheduleAllCallbacks();
    // Pauses or resumes this node's schedules and actions (not its children's).
    void pause();
    void resume();
    Scheduler* getScheduler() const;

    // Actions run through the director's action manager; off stage they wait, paused, until the
    // node enters. runAction returns the action.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    // The first running action with the tag.
    void stopActionByTag(int tag);
    void stopAllActionsByTag(int tag);
    Action* getActionByTag(int tag) const;
    size_t getNumberOfRunningActions() const;
    ActionManager* getActionManager() const;

    const Mat4& getNodeToParentTransform() const;
    Mat4 getParentToNodeTransform() const { return getNodeToParentTransform().inverse(); }
    Mat4 getNodeToWorldTransform() const;
    Mat4 getWorldToNodeTransform() const { return getNodeToWorldTransform().inverse(); }
    Vec2 convertToNodeSpace(Vec2 worldPoint) const;
    Vec2 convertToWorldSpace(Vec2 nodePoint) const;
    // Relative to the anchor point instead of the lower-left corner.
    Vec2 convertToNodeSpaceAR(Vec2 worldPoint) const;
    Vec2 convertToWorldSpaceAR(Vec2 nodePoint) const;
    // The content rectangle in the parent's space (axis-aligned around the transformed corners).
    Rect getBoundingBox() const;

    // Draws the node and its children into whatever the renderer collects: children with z < 0,
    // then the node, then the rest.
    virtual void visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags);
    // The node on its own, as if its parent's space were the target's (render textures).
    void visit();
    virtual void draw(Renderer*, const Mat4&, uint32_t) {}
    // Where the node came in the drawing order of the last frame it was drawn in (higher is drawn
    // later, so it lies in front).
    uint32_t getVisitOrder() const { return _visitOrder; }

    // Nodes start on the shared state of their program; the first getGLProgramState() on a
    // non-const node gives it a copy of its own, so setting uniforms never reaches other nodes.
    void setGLProgramState(GLProgramState* state);
    GLProgramState* getGLProgramState();
    const GLProgramState* getGLProgramState() const { return _glProgramState; }
    // A fresh program state of the program for this node.
    void setGLProgram(GLProgram* program);
    GLProgram* getGLProgram() const { return _glProgramState ? _glProgramState->getGLProgram() : nullptr; }

    void setUserData(void* data) { _userData = data; }
    void* getUserData() const { return _userData; }
    // Retained.
    void setUserObject(Ref* object);
    Ref* getUserObject() const { return _userObject; }

protected:
    // The displayed colour or opacity changed (vertex colours need refreshing).
    virtual void updateColor() {}
    void markTransformDirty();
    uint32_t processParentFlags(const Mat4& parentTransform, uint32_t parentFlags);
    const Mat4& getModelViewTransform() const { return _modelViewTransform; }
    // The state to submit with, shared or not.
    GLProgramState* drawingProgramState() const { return _glProgramState; }
    // The shared state of the named program from the program cache.
    bool useSharedGLProgramState(const char* programName);

private:
    void insertChild(Node* child, int localZOrder);
    void detachChild(size_t index, bool cleanup);
    void sortChildrenByZ();
    void visitChild(size_t index, Renderer* renderer, uint32_t flags);
    uint8_t parentDisplayedOpacity() const;
    Color3B parentDisplayedColor() const;

    // What every visit reads comes first, so a crowd's visit touches few cache lines per node.
    bool _visible = true;
    mutable bool _transformDirty = true;
    bool _transformUpdated = true;
    bool _reorderChildDirty = false;
    int _localZOrder = 0;
    uint32_t _visitOrder = 0;
    std::vector<Node*> _children;
    Node* _parent = nullptr;
    GLProgramState* _glProgramState = nullptr;
    Mat4 _modelViewTransform;
    mutable Mat4 _transform;

    Vec2 _position;
    float _positionZ = 0;
    Vec2 _anchorPoint;
    Vec2 _anchorPointInPoints;
    Size _contentSize;
    bool _ignoreAnchorPointForPosition = false;
    float _scaleX = 1, _scaleY = 1;
    float _rotation = 0;
    float _skewX = 0, _skewY = 0;

    uint64_t _orderOfArrival = 0;
    int _tag = INVALID_TAG;
    std::string _name;

    uint8_t _realOpacity = 255, _displayedOpacity = 255;
    Color3B _realColor = Color3B::WHITE, _displayedColor = Color3B::WHITE;
    bool _cascadeOpacityEnabled = false;
    bool _cascadeColorEnabled = false;

    bool _running = false;
    void* _userData = nullptr;
    Ref* _userObject = nullptr;
};

// Autoreleases an object whose init succeeded and deletes one whose init failed.
template <typename T>
T* autoreleaseIfInitialized(T* object, bool initialized)
{
    if (!initialized) {
        delete object;
        return nullptr;
    }
    object->autorelease();
    return object;
}

} // namespace engine
