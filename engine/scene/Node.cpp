/*
 * Keeps a tree of retained children and turns each node's position, scale, rotation and skew into
 * a cached matrix that visit() combines with the parent's on the way down. Setters only mark
 * state: the matrix is rebuilt when next asked for, and children are sorted at the next visit.
 * Colour and opacity work the other way, being pushed through the subtree as soon as they change.
 * Entering and leaving the stage also walk the subtree, and _running decides whether new timers
 * and actions start paused.
 */
#include "engine/scene/Node.h"

#include "engine/base/Log.h"
#include "engine/director/Director.h"
#include "engine/renderer/GLProgramCache.h"
#include "engine/renderer/Renderer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace engine {

namespace {

// Shared by all nodes and raised on every insertion or change of z, so no two children of a parent
// hold the same number and sorting by z and arrival has no ties.
uint64_t g_nextOrderOfArrival = 1;

float radians(float degrees) { return degrees * std::numbers::pi_v<float> / 180.0f; }

// 255 leaves the value as it is and 0 clears it; the division rounds down. For example 128 scaled
// by 128 is 16384 / 255, which gives 64.
uint8_t scaled(uint8_t value, uint8_t by) { return uint8_t(unsigned(value) * by / 255); }

Color3B scaled(const Color3B& color, const Color3B& by)
{
    return {scaled(color.r, by.r), scaled(color.g, by.g), scaled(color.b, by.b)};
}

} // namespace

Node* Node::create()
{
    auto* node = new Node();
    return autoreleaseIfInitialized(node, node->init());
}

Node::Node() = default;

Node::~Node()
{
    for (Node* child : _children) {
        // A child may be held elsewhere and live on, so it must not keep a pointer to this dead
        // parent.
        child->_parent = nullptr;
        child->release();
    }
    // Nodes may outlive the director (held by the program at shut-down).
    if (Director* director = Director::peekInstance()) {
        // The scheduler and dispatcher know the node by its address, and update callbacks capture
        // it, so both must forget it before the memory goes.
        director->getScheduler()->unscheduleAllForTarget(this);
        director->getEventDispatcher()->removeEventListenersForTarget(this);
    }
    if (_glProgramState)
        _glProgramState->release();
    if (_userObject)
        _userObject->release();
}

// The two flags have different readers. getNodeToParentTransform() clears _transformDirty when it
// rebuilds the matrix, while only processParentFlags() clears _transformUpdated. With a single
// flag, a position query between two frames would hide the movement from the next visit.
void Node::markTransformDirty()
{
    _transformDirty = true;
    _transformUpdated = true;
}

void Node::setPosition(Vec2 position)
{
    // An unchanged position leaves both flags alone, so the cached matrix stays in use.
    if (position == _position)
        return;
    _position = position;
    markTransformDirty();
}

void Node::setPositionZ(float z)
{
    _positionZ = z;
    markTransformDirty();
}

void Node::setAnchorPoint(Vec2 anchor)
{
    if (anchor == _anchorPoint)
        return;
    _anchorPoint = anchor;
    // The anchor in content units, kept so that the matrix need not derive it: a 200 by 100 node
    // with anchor (0.5, 0.5) gets (100, 50). setContentSize() must refresh it too, as it depends
    // on both values.
    _anchorPointInPoints = Vec2(_contentSize.width * anchor.x, _contentSize.height * anchor.y);
    markTransformDirty();
}

void Node::setContentSize(const Size& size)
{
    if (size == _contentSize)
        return;
    _contentSize = size;
    _anchorPointInPoints = Vec2(size.width * _anchorPoint.x, size.height * _anchorPoint.y);
    markTransformDirty();
}

void Node::setIgnoreAnchorPointForPosition(bool ignore)
{
    _ignoreAnchorPointForPosition = ignore;
    markTransformDirty();
}

void Node::setScale(float scaleX, float scaleY)
{
    _scaleX = scaleX;
    _scaleY = scaleY;
    markTransformDirty();
}

void Node::setRotation(float degrees)
{
    _rotation = degrees;
    markTransformDirty();
}

void Node::setSkewX(float degrees)
{
    _skewX = degrees;
    markTransformDirty();
}

void Node::setSkewY(float degrees)
{
    _skewY = degrees;
    markTransformDirty();
}

// ---- children ----

void Node::setLocalZOrder(int z)
{
    // Going through the parent gives the node a new arrival number and marks the list for sorting.
    // Without a parent the value is just stored, and addChild(child) picks it up later.
    if (_parent)
        _parent->reorderChild(this, z);
    else
        _localZOrder = z;
}

void Node::addChild(Node* child) { addChild(child, child ? child->_localZOrder : 0); }

void Node::addChild(Node* child, int localZOrder, int tag)
{
    if (child)
        child->_tag = tag;
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder, const std::string& name)
{
    if (child)
        child->_name = name;
    addChild(child, localZOrder);
}

void Node::addChild(Node* child, int localZOrder)
{
    if (!child || child == this) {
        log("<Node> addChild: no child to add");
        return;
    }
    // A node has one parent pointer, so it must be removed from its old parent before it can be
    // added here.
    if (child->_parent) {
        log("<Node> addChild: the child already has a parent");
        return;
    }
    insertChild(child, localZOrder);
    // Displayed values are settled before onEnter(), so code run there already sees the cascaded
    // colour and opacity. Without cascading the child's own values stand.
    if (_cascadeOpacityEnabled)
        child->updateDisplayedOpacity(_displayedOpacity);
    if (_cascadeColorEnabled)
        child->updateDisplayedColor(_displayedColor);
    if (_running)
        child->onEnter();
}

void Node::insertChild(Node* child, int localZOrder)
{
    // The list owns one reference to each child; detachChild() or the destructor gives it back.
    child->retain();
    child->_parent = this;
    child->_localZOrder = localZOrder;
    child->_orderOfArrival = g_nextOrderOfArrival++;
    child->markTransformDirty();
    _children.push_back(child);
    // Appending is enough for now: the next sortAllChildren() puts the child in its place, so
    // adding many children costs one sort.
    _reorderChildDirty = true;
}

void Node::reorderChild(Node* child, int localZOrder)
{
    // Asking for the z the child already has changes nothing, so it keeps its place among its
    // equals.
    if (!child || child->_parent != this || child->_localZOrder == localZOrder)
        return;
    child->_localZOrder = localZOrder;
    child->_orderOfArrival = g_nextOrderOfArrival++;
    _reorderChildDirty = true;
}

void Node::sortChildrenByZ()
{
    const auto drawsBefore = [](const Node* a, const Node* b) {
        return a->_localZOrder != b->_localZOrder ? a->_localZOrder < b->_localZOrder
                                                  : a->_orderOfArrival < b->_orderOfArrival;
    };
    // From one frame to the next only a few children change their z (walkers ordered by their
    // height on the map), so an insertion sort reads each child about once. A list shuffled more
    // than that goes to the full sort.
    const size_t moveBudget = 4 * _children.size();
    // Counts single-step shifts over the whole pass, not per child. With 100 children the budget
    // is 400 shifts; a list already in order uses none.
    size_t moves = 0;
    for (size_t i = 1; i < _children.size(); ++i) {
        Node* child = _children[i];
        size_t at = i;
        for (; at > 0 && drawsBefore(child, _children[at - 1]) && moves < moveBudget; --at, ++moves)
            _children[at] = _children[at - 1];
        // Even when the budget runs out halfway through an insertion, the child goes into the gap
        // left by the shifting. The list is then complete, with no child lost or doubled, before
        // the full sort reads it.
        _children[at] = child;
        if (moves >= moveBudget) {
            // std::sort does not keep the order of equals, but the arrival numbers leave no
            // equals, so both ways of sorting end in the same order.
            std::sort(_children.begin(), _children.end(), drawsBefore);
            break;
        }
    }
    _reorderChildDirty = false;
}

Node* Node::getChildByTag(int tag) const
{
    // INVALID_TAG is what untagged nodes carry, so searching for it would return some arbitrary
    // untagged child.
    if (tag == INVALID_TAG)
        return nullptr;
    const auto it = std::find_if(_children.begin(), _children.end(), [tag](const Node* n) { return n->_tag == tag; });
    return it == _children.end() ? nullptr : *it;
}

Node* Node::getChildByName(const std::string& name) const
{
    // Unnamed nodes have an empty name and would all match. The search covers direct children only
    // and returns the first match in the list's current order, which sorting can change.
    if (name.empty())
        return nullptr;
    const auto it =
        std::find_if(_children.begin(), _children.end(), [&name](const Node* n) { return n->_name == name; });
    return it == _children.end() ? nullptr : *it;
}

void Node::removeFromParentAndCleanup(bool cleanup)
{
    if (_parent)
        _parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup)
{
    // Looking the child up in the list makes a null pointer or another parent's child a harmless
    // no-op.
    const auto it = std::find(_children.begin(), _children.end(), child);
    if (it != _children.end())
        detachChild(size_t(it - _children.begin()), cleanup);
}

void Node::removeChildByTag(int tag, bool cleanup)
{
    if (Node* child = getChildByTag(tag))
        removeChild(child, cleanup);
}

void Node::removeChildByName(const std::string& name, bool cleanup)
{
    if (Node* child = getChildByName(name))
        removeChild(child, cleanup);
}

void Node::removeAllChildrenWithCleanup(bool cleanup)
{
    // Taking the last child each time means no others have to shift, and testing the list afresh
    // copes with onExit() or cleanup() changing it meanwhile.
    while (!_children.empty())
        detachChild(_children.size() - 1, cleanup);
}

void Node::detachChild(size_t index, bool cleanup)
{
    Node* child = _children[index];
    // The child leaves the stage while still attached, so its onExit() and cleanup() can still
    // reach the parent.
    if (_running)
        child->onExit();
    if (cleanup)
        child->cleanup();
    // onExit or cleanup may have changed the children already.
    const auto it = std::find(_children.begin(), _children.end(), child);
    // If the child is gone from the list, a nested removal has already detached and released it; a
    // second release would drop a reference this node no longer owns.
    if (it == _children.end())
        return;
    _children.erase(it);
    child->_parent = nullptr;
    child->markTransformDirty();
    // Outside a cascading parent the neutral factors apply, so the child's displayed values return
    // to its own.
    child->updateDisplayedOpacity(255);
    child->updateDisplayedColor(Color3B::WHITE);
    // This comes last because it may destroy the child.
    child->release();
}

// ---- colour and opacity ----

uint8_t Node::parentDisplayedOpacity() const
{
    // 255 is the neutral factor, used at the root and under a parent that does not cascade.
    return _parent && _parent->_cascadeOpacityEnabled ? _parent->_displayedOpacity : 255;
}

Color3B Node::parentDisplayedColor() const
{
    return _parent && _parent->_cascadeColorEnabled ? _parent->_displayedColor : Color3B::WHITE;
}

void Node::setOpacity(uint8_t opacity)
{
    _realOpacity = opacity;
    updateDisplayedOpacity(parentDisplayedOpacity());
}

void Node::setColor(const Color3B& color)
{
    _realColor = color;
    updateDisplayedColor(parentDisplayedColor());
}

void Node::updateDisplayedOpacity(uint8_t parentOpacity)
{
    // Always computed from the node's own value, so repeated updates do not accumulate. With
    // cascading on, a parent displayed at 128 turns a child's own 128 into 64, and that child, if
    // it cascades too, passes 64 on.
    _displayedOpacity = scaled(_realOpacity, parentOpacity);
    updateColor();
    // The walk goes on with 255 even when cascading is off. That is how switching it off gives the
    // descendants their own values back.
    const uint8_t passed = _cascadeOpacityEnabled ? _displayedOpacity : 255;
    for (Node* child : _children)
        child->updateDisplayedOpacity(passed);
}

void Node::updateDisplayedColor(const Color3B& parentColor)
{
    _displayedColor = scaled(_realColor, parentColor);
    updateColor();
    const Color3B passed = _cascadeColorEnabled ? _displayedColor : Color3B::WHITE;
    for (Node* child : _children)
        child->updateDisplayedColor(passed);
}

void Node::setCascadeOpacityEnabled(bool enabled)
{
    if (enabled == _cascadeOpacityEnabled)
        return;
    _cascadeOpacityEnabled = enabled;
    // The node's own displayed value stays the same here; the call is made for the children, which
    // now receive another factor.
    updateDisplayedOpacity(parentDisplayedOpacity());
}

void Node::setCascadeColorEnabled(bool enabled)
{
    if (enabled == _cascadeColorEnabled)
        return;
    _cascadeColorEnabled = enabled;
    updateDisplayedColor(parentDisplayedColor());
}

// ---- life on stage and scheduling ----

void Node::onEnter()
{
    // Set before anything else, so that timers, updates and actions started from a child's
    // onEnter() on this node are not created paused.
    _running = true;
    resume();
    // Indexed, because a child's onEnter() may add or remove siblings, which would invalidate
    // iterators.
    for (size_t i = 0; i < _children.size(); ++i)
        _children[i]->onEnter();
}

void Node::onExit()
{
    // The parent is paused before its children leave, the same top-down order as in onEnter().
    pause();
    _running = false;
    for (size_t i = 0; i < _children.size(); ++i)
        _children[i]->onExit();
}

// Clears actions, timers, updates and listeners for the whole subtree. The children stay attached,
// and the node can be given new schedules afterwards.
void Node::cleanup()
{
    stopAllActions();
    getScheduler()->unscheduleAllForTarget(this);
    Director::getInstance()->getEventDispatcher()->removeEventListenersForTarget(this);
    for (size_t i = 0; i < _children.size(); ++i)
        _children[i]->cleanup();
}

Scheduler* Node::getScheduler() const { return Director::getInstance()->getScheduler(); }

void Node::scheduleUpdateWithPriority(int priority)
{
    // The third argument starts the update paused while the node is off stage; resume() in
    // onEnter() sets it going. The callback holds a bare pointer to the node, which is why
    // cleanup() and the destructor unschedule by target.
    getScheduler()->scheduleUpdate(this, priority, !_running, [this](float dt) { update(dt); });
}

void Node::unscheduleUpdate() { getScheduler()->unscheduleUpdate(this); }

void Node::schedule(const Scheduler::Callback& callback, const std::string& key)
{
    schedule(callback, 0.0f, Scheduler::REPEAT_FOREVER, 0.0f, key);
}

void Node::schedule(const Scheduler::Callback& callback, float interval, const std::string& key)
{
    schedule(callback, interval, Scheduler::REPEAT_FOREVER, 0.0f, key);
}

void Node::schedule(const Scheduler::Callback& callback, float interval, unsigned repeat, float delay,
                    const std::string& key)
{
    getScheduler()->schedule(callback, this, interval, repeat, delay, !_running, key);
}

void Node::scheduleOnce(const Scheduler::Callback& callback, float delay, const std::string& key)
{
    schedule(callback, 0.0f, 0, delay, key);
}

void Node::unschedule(const std::string& key) { getScheduler()->unschedule(key, this); }

bool Node::isScheduled(const std::string& key) const
{
    // The scheduler looks targets up by non-const pointer; this query does not change the node.
    return getScheduler()->isScheduled(key, const_cast<Node*>(this));
}

void Node::unscheduleAllCallbacks() { getScheduler()->unscheduleTimersForTarget(this); }

void Node::pause()
{
    getScheduler()->pauseTarget(this);
    getActionManager()->pauseTarget(this);
}

void Node::resume()
{
    getScheduler()->resumeTarget(this);
    getActionManager()->resumeTarget(this);
}

// ---- actions ----

ActionManager* Node::getActionManager() const { return Director::getInstance()->getActionManager(); }

Action* Node::runAction(Action* action)
{
    getActionManager()->addAction(action, this, !_running);
    return action;
}

void Node::stopAllActions() { getActionManager()->removeAllActionsFromTarget(this); }
void Node::stopAction(Action* action) { getActionManager()->removeAction(action); }
void Node::stopActionByTag(int tag) { getActionManager()->removeActionByTag(tag, this); }
void Node::stopAllActionsByTag(int tag) { getActionManager()->removeAllActionsByTag(tag, this); }
Action* Node::getActionByTag(int tag) const { return getActionManager()->getActionByTag(tag, this); }

size_t Node::getNumberOfRunningActions() const
{
    return getActionManager()->getNumberOfRunningActionsInTarget(this);
}

// ---- transforms ----

const Mat4& Node::getNodeToParentTransform() const
{
    // The matrix is mutable and rebuilt only after a setter has marked it, so repeated calls
    // between changes cost one test.
    if (!_transformDirty)
        return _transform;
    Vec2 origin = _position;
    // Adding the anchor here cancels its subtraction below, so with no scale or turn the
    // lower-left corner lands exactly on the position. Scale and rotation still pivot on the
    // anchor.
    if (_ignoreAnchorPointForPosition)
        origin += _anchorPointInPoints;
    // translate(origin, z) * rotate * skew * scale * translate(-anchor), written out: a crowd
    // moves thousands of nodes a frame, and most of them are neither turned nor skewed.
    float cosine = 1, sine = 0;
    if (_rotation != 0) {
        // Clockwise on screen is a negative angle with y up.
        cosine = std::cos(-radians(_rotation));
        sine = std::sin(-radians(_rotation));
    }
    const float shearX = _skewX != 0 ? std::tan(radians(_skewX)) : 0.0f;
    const float shearY = _skewY != 0 ? std::tan(radians(_skewY)) : 0.0f;
    // (a, b) is where the node's x axis goes and (c, d) its y axis. For a rotation of 90 the
    // cosine is 0 and the sine -1, giving (0, -1) and (1, 0): what pointed right now points down,
    // a clockwise turn.
    const float a = (cosine - sine * shearY) * _scaleX, b = (sine + cosine * shearY) * _scaleX;
    const float c = (cosine * shearX - sine) * _scaleY, d = (sine * shearX + cosine) * _scaleY;
    float* m = _transform.m;
    m[0] = a;
    m[1] = b;
    m[4] = c;
    m[5] = d;
    // Chosen so that the anchor maps onto origin. With position (10, 20), anchor point (50, 25)
    // and scale 2 this gives 10 - 100 = -90 and 20 - 50 = -30, and the anchor comes out at (-90 +
    // 100, -30 + 50) = (10, 20).
    m[12] = origin.x - a * _anchorPointInPoints.x - c * _anchorPointInPoints.y;
    m[13] = origin.y - b * _anchorPointInPoints.x - d * _anchorPointInPoints.y;
    m[14] = _positionZ;
    _transformDirty = false;
    return _transform;
}

Mat4 Node::getNodeToWorldTransform() const
{
    // Built from the parents' own matrices rather than from the last visit's result, so it is
    // right for nodes moved since the last frame or not yet drawn. The cost grows with depth. Each
    // ancestor multiplies from the left, so the innermost transform applies first.
    Mat4 transform = getNodeToParentTransform();
    for (const Node* p = _parent; p; p = p->_parent)
        transform = p->getNodeToParentTransform() * transform;
    return transform;
}

Vec2 Node::convertToNodeSpace(Vec2 worldPoint) const { return getWorldToNodeTransform().transformPoint(worldPoint); }

Vec2 Node::convertToWorldSpace(Vec2 nodePoint) const { return getNodeToWorldTransform().transformPoint(nodePoint); }

Vec2 Node::convertToNodeSpaceAR(Vec2 worldPoint) const { return convertToNodeSpace(worldPoint) - _anchorPointInPoints; }

Vec2 Node::convertToWorldSpaceAR(Vec2 nodePoint) const { return convertToWorldSpace(nodePoint + _anchorPointInPoints); }

Rect Node::getBoundingBox() const
{
    const Mat4& t = getNodeToParentTransform();
    // All four corners are needed, since after a turn, skew or negative scale any of them can be
    // the extreme one. A 100 by 50 node at the origin with anchor (0, 0), rotated by 90, spans x
    // from 0 to 50 and y from -100 to 0.
    const Vec2 corners[] = {t.transformPoint(Vec2(0, 0)), t.transformPoint(Vec2(_contentSize.width, 0)),
                            t.transformPoint(Vec2(0, _contentSize.height)),
                            t.transformPoint(Vec2(_contentSize.width, _contentSize.height))};
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const Vec2& c : corners) {
        minX = std::min(minX, c.x);
        maxX = std::max(maxX, c.x);
        minY = std::min(minY, c.y);
        maxY = std::max(maxY, c.y);
    }
    return Rect(minX, minY, maxX - minX, maxY - minY);
}

// ---- drawing ----

namespace {

// A transform of the plane (with a depth offset at most), as every node's own transform is.
bool isPlanar(const Mat4& t)
{
    const float* m = t.m;
    // The tests are exact on purpose: multiplyPlanar() ignores these entries, so a parent with any
    // other value here must take the full product.
    return m[2] == 0 && m[3] == 0 && m[6] == 0 && m[7] == 0 && m[8] == 0 && m[9] == 0 && m[10] == 1 && m[11] == 0 &&
           m[15] == 1;
}

// parent * local for two planar transforms: the products of the zero entries left out, the
// remaining sums in the order of the full product, so the result is the same.
void multiplyPlanar(const Mat4& parent, const Mat4& local, Mat4& out)
{
    const float* p = parent.m;
    const float* l = local.m;
    // The result must not be one of the inputs, because its entries are written while theirs are
    // still being read.
    float* o = out.m;
    o[0] = p[0] * l[0] + p[4] * l[1];
    o[1] = p[1] * l[0] + p[5] * l[1];
    o[4] = p[0] * l[4] + p[4] * l[5];
    o[5] = p[1] * l[4] + p[5] * l[5];
    o[12] = p[0] * l[12] + p[4] * l[13] + p[12];
    o[13] = p[1] * l[12] + p[5] * l[13] + p[13];
    // Depth offsets simply add up, as planar matrices neither scale nor tilt z.
    o[14] = l[14] + p[14];
    o[2] = o[3] = o[6] = o[7] = o[8] = o[9] = o[11] = 0;
    o[10] = o[15] = 1;
}

// A crowd's nodes lie all over the heap and each visit begins with a wait for memory: asking for
// the siblings ahead, for the children of the next one and the list of the one after, while this
// one is visited lets those waits overlap. A sprite's visit reads most of its first few hundred
// bytes; prefetching past a smaller node's end reads nothing and costs little.
constexpr size_t kPrefetchSiblingsAhead = 4;
// Caps the work for a sibling with many children; once that sibling is visited, its own loop asks
// for the rest.
constexpr size_t kPrefetchChildrenOfNext = 4;
constexpr uintptr_t kPrefetchBytes = 576;

// Steps through the node 64 bytes at a time, nine requests for 576 bytes. The offsets are added to
// an integer because they may pass the end of the object, where pointer arithmetic would be
// undefined; the prefetch itself is only a hint and does not fault.
void prefetchNode(const void* node)
{
    const auto address = reinterpret_cast<uintptr_t>(node);
    for (uintptr_t offset = 0; offset < kPrefetchBytes; offset += 64)
        __builtin_prefetch(reinterpret_cast<const void*>(address + offset));
}

} // namespace

uint32_t Node::processParentFlags(const Mat4& parentTransform, uint32_t parentFlags)
{
    // The world transform is made again every visit (it is cheap) and compared with the last one,
    // so a node visited under another parent transform (a render texture, a second pass) is right
    // without any of its ancestors having been marked.
    Mat4 modelView;
    if (isPlanar(parentTransform))
        multiplyPlanar(parentTransform, getNodeToParentTransform(), modelView);
    else
        modelView = parentTransform * getNodeToParentTransform();
    // Either test is enough. The flag reports a node that was marked even if its matrix came out
    // the same, and the comparison catches a change that came only from the parent.
    const bool changed = _transformUpdated || std::memcmp(modelView.m, _modelViewTransform.m, sizeof(modelView.m)) != 0;
    if (!changed)
        return parentFlags;
    _modelViewTransform = modelView;
    _transformUpdated = false;
    // Added to the parent's flags, so once a node has moved its whole visible subtree is visited
    // with the bit set.
    return parentFlags | FLAGS_TRANSFORM_DIRTY;
}

void Node::visit(Renderer* renderer, const Mat4& parentTransform, uint32_t parentFlags)
{
    // Skips the whole subtree. _transformUpdated stays set meanwhile, so a move made while hidden
    // is reported on the first visible visit.
    if (!_visible)
        return;
    // Must run before any child is visited, because visitChild() passes on the _modelViewTransform
    // stored here.
    const uint32_t flags = processParentFlags(parentTransform, parentFlags);
    sortAllChildren();
    for (size_t i = 0; i < kPrefetchSiblingsAhead && i < _children.size(); ++i)
        prefetchNode(_children[i]);
    // Index loops: a child's draw may add or remove siblings.
    size_t i = 0;
    // Relies on the sort just made: negative z values form the front of the list. With children at
    // -1, 0 and 2, the first is drawn here, then the node, then the other two.
    for (; i < _children.size() && _children[i]->_localZOrder < 0; ++i)
        visitChild(i, renderer, flags);
    // Taken after the children behind the node have been visited, so its number is higher than
    // theirs, matching what lies in front.
    _visitOrder = Director::getInstance()->nextVisitOrder();
    draw(renderer, _modelViewTransform, flags);
    // Carries on from the same index, so in an unchanged list each child is visited once.
    for (; i < _children.size(); ++i)
        visitChild(i, renderer, flags);
}

void Node::visitChild(size_t index, Renderer* renderer, uint32_t flags)
{
    // The distances are staggered because each request needs data fetched by an earlier one: a
    // node must have arrived before its list pointer can be read, and the list before its children
    // are known. Visiting child 0 asks for node 4, the list of node 2 and the first children of
    // node 1.
    if (index + kPrefetchSiblingsAhead < _children.size())
        prefetchNode(_children[index + kPrefetchSiblingsAhead]);
    if (index + 2 < _children.size())
        __builtin_prefetch(_children[index + 2]->_children.data());
    if (index + 1 < _children.size()) {
        const Node* next = _children[index + 1];
        for (size_t c = 0; c < next->_children.size() && c < kPrefetchChildrenOfNext; ++c)
            prefetchNode(next->_children[c]);
    }
    _children[index]->visit(renderer, _modelViewTransform, flags);
}

// Passing the dirty flag makes the whole visible subtree count as moved, since its last visit may
// have been under another parent transform.
void Node::visit() { visit(Director::getInstance()->getRenderer(), Mat4::identity(), FLAGS_TRANSFORM_DIRTY); }

void Node::setGLProgramState(GLProgramState* state)
{
    if (state == _glProgramState)
        return;
    // The new state is retained before the old one is released, so the swap cannot drop a
    // reference that the new state depends on. Null is allowed and leaves the node without a
    // state.
    if (state)
        state->retain();
    if (_glProgramState)
        _glProgramState->release();
    _glProgramState = state;
}

GLProgramState* Node::getGLProgramState()
{
    // Cloning waits until someone asks for a state they could modify. Drawing goes through
    // drawingProgramState(), which does not clone, so untouched nodes keep using the shared one.
    if (_glProgramState && _glProgramState->isShared())
        setGLProgramState(_glProgramState->clone());
    return _glProgramState;
}

bool Node::useSharedGLProgramState(const char* programName)
{
    setGLProgramState(GLProgramCache::getInstance()->getSharedState(programName));
    // False means the cache returned no state for the name; any earlier state has been released by
    // then, so the node has none.
    return _glProgramState != nullptr;
}

void Node::setGLProgram(GLProgram* program) { setGLProgramState(GLProgramState::create(program)); }

void Node::setUserObject(Ref* object)
{
    if (object == _userObject)
        return;
    // Retained first, in case the old object holds the only other reference to the new one.
    if (object)
        object->retain();
    if (_userObject)
        _userObject->release();
    _userObject = object;
}

} // namespace engine
