/*
 * Builds the script module `engine`: thin free functions adapt engine calls to plain numbers,
 * strings and pointers, and two registration functions bind them next to members that need no
 * adapting. Script callbacks travel as integer handlers, which lambdas capture by value and run
 * later through callHandler when a frame, touch, sound or HTTP answer arrives. Nodes are
 * registered before services and actions, because classes in those later steps name Ref or Node as
 * their base. Functions wrapped in binder::instance take the object as first parameter; those
 * passed bare, such as the create functions, take none.
 */
#include "bindings/lua_engine.h"

#include "bindings/binder/Binder.h"
#include "engine/actions/Action.h"
#include "engine/audio/AudioEngine.h"
#include "engine/director/Director.h"
#include "engine/events/EventDispatcher.h"
#include "engine/network/HttpClient.h"
#include "engine/resources/AnimationCache.h"
#include "engine/resources/FileUtils.h"
#include "engine/resources/SpriteFrameCache.h"
#include "engine/resources/TextureCache.h"
#include "engine/scene/Layer.h"
#include "engine/scene/LayerColor.h"
#include "engine/scene/Node.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Sprite.h"
#include "engine/script/LuaEngine.h"
#include "engine/script/ScriptCall.h"

using namespace engine;

namespace {

// Calls a script handler with the values pushed by `push`; returns its first result (0 if none).
template <typename Push>
int callHandler(int handler, int count, Push&& push)
{
    // `count` must equal the number of values `push` puts on the stack: the touch handler passes 3
    // and pushes phase, x and y, while the one-shot timer passes 0 with an empty push. Change both
    // together.
    HandlerCalls calls;
    return calls.callForInt(handler, count, push);
}

// ---- nodes

void nodeSetPosition(Node* node, float x, float y) { node->setPosition(x, y); }
// Uniform and two-axis scaling are separate functions so that the binder can offer both under the
// single script name setScale.
void nodeSetScale(Node* node, float scale) { node->setScale(scale); }
void nodeSetScaleXY(Node* node, float sx, float sy) { node->setScale(sx, sy); }
// The shorter addChild forms pass no z or tag of their own, so the node's own rules for a missing
// value apply instead of a number fixed here.
void nodeAddChild(Node* node, Node* child) { node->addChild(child); }
void nodeAddChildZ(Node* node, Node* child, int z) { node->addChild(child, z); }
void nodeAddChildZTag(Node* node, Node* child, int z, int tag) { node->addChild(child, z, tag); }
// This and the two removals below pass true for cleanup, so scripts are given no choice to detach
// a child without it.
void nodeRemoveChild(Node* node, Node* child) { node->removeChild(child, true); }
void nodeRemoveFromParent(Node* node) { node->removeFromParentAndCleanup(true); }
void nodeRemoveAllChildren(Node* node) { node->removeAllChildrenWithCleanup(true); }
int nodeGetOpacity(Node* node) { return node->getOpacity(); }
// Clamps before narrowing: 300 becomes 255 and -5 becomes 0. Without the clamp the cast to uint8_t
// would wrap 300 round to 44 and make a bright node nearly transparent.
void nodeSetOpacity(Node* node, int opacity) { node->setOpacity(uint8_t(std::clamp(opacity, 0, 255))); }
Action* nodeRunAction(Node* node, Action* action) { return node->runAction(action); }
int nodeRunningActions(Node* node) { return int(node->getNumberOfRunningActions()); }
int nodeGetChildrenCount(Node* node) { return int(node->getChildren().size()); }

// The handler is called once per frame with dt while the node runs.
void nodeScheduleUpdateScript(Node* node, int handler)
{
    // The lambda keeps only the handler number and dt, and the handler's result is dropped. The
    // fixed key is how nodeUnscheduleUpdateScript finds this callback again, so the two strings
    // must stay identical.
    node->schedule([handler](float dt) { callHandler(handler, 1, [dt](LuaStack& s) { s.pushFloat(dt); }); },
                   "script-update");
}
void nodeUnscheduleUpdateScript(Node* node) { node->unschedule("script-update"); }
// The handler is called once with no argument after `delay` seconds.
void nodeScheduleOnceScript(Node* node, int handler, float delay, const std::string& key)
{
    // The elapsed time the scheduler supplies is ignored. The script chooses the key, and it
    // should differ from "script-update", which names the per-frame callback on the same node.
    node->scheduleOnce([handler](float) { callHandler(handler, 0, [](LuaStack&) {}); }, delay, key);
}

// ---- sprites and layers

Sprite* spriteCreate(const std::string& file)
{
    // Loads the texture first so that a failed load can be told apart: the script then gets a null
    // result instead of a sprite without a picture.
    Texture2D* texture = TextureCache::getInstance().addImage(file);
    return texture ? Sprite::createWithTexture(texture) : nullptr;
}
Sprite* spriteCreateEmpty() { return Sprite::create(); }
Sprite* spriteCreateWithSpriteFrameName(const std::string& name)
{
    // Looks in the shared frame cache, the same one scripts fill through addSpriteFrames, and
    // gives null when the name is not found there.
    SpriteFrame* frame = SpriteFrameCache::getInstance().getSpriteFrameByName(name);
    return frame ? Sprite::createWithSpriteFrame(frame) : nullptr;
}
bool spriteSetSpriteFrameName(Sprite* sprite, const std::string& name)
{
    SpriteFrame* frame = SpriteFrameCache::getInstance().getSpriteFrameByName(name);
    // An unknown name leaves the sprite showing its present frame, and the false result tells the
    // script that nothing changed.
    if (frame)
        sprite->setSpriteFrame(frame);
    return frame != nullptr;
}
// Red, green and blue from 0 to 1; hue in degrees, saturation and lightness from -1 to 1.
void spriteSetAdditiveColor(Sprite* sprite, float r, float g, float b) { sprite->setAdditiveColor({r, g, b, 0}); }
// Scripts supply three components here and in the additive colour above; the fourth is filled with
// 0.
void spriteSetHSL(Sprite* sprite, float h, float s, float l) { sprite->setHSL({h, s, l, 0}); }
// Scripts pass OpenGL's own factor numbers, for example 770 and 771 for source alpha and one minus
// source alpha.
void spriteSetBlendFunc(Sprite* sprite, int src, int dst) { sprite->setBlendFunc({GLenum(src), GLenum(dst)}); }

// Swaps the picture of an existing sprite. The path goes through the texture cache, and the result
// says whether the swap took place.
bool spriteSetTextureFile(Sprite* sprite, const std::string& file)
{
    Texture2D* texture = TextureCache::getInstance().addImage(file);
    // Returns before the sprite is touched, so a failed load keeps the old texture and rectangle
    // together.
    if (!texture)
        return false;
    sprite->setTexture(texture);
    // The old rectangle belongs to the previous texture and may be a different size or only part
    // of it. Resetting it shows the whole new picture: a 128 by 32 texture gets the rectangle from
    // (0, 0) with size 128 by 32.
    sprite->setTextureRect(Rect(Vec2::ZERO, texture->getContentSize()));
    return true;
}
Scene* sceneCreate() { return Scene::create(); }
Layer* layerCreate() { return Layer::create(); }
LayerColor* layerColorCreate(Color4B color) { return LayerColor::create(color); }
// Takes an explicit width and height, while the form above leaves the size to LayerColor.
LayerColor* layerColorCreateSized(Color4B color, float w, float h) { return LayerColor::create(color, w, h); }

// ---- director, files and caches

Director* directorGetInstance() { return Director::getInstance(); }
void directorEnd(Director* director) { director->end(); }
int directorGetTotalFrames(Director* director) { return int(director->getTotalFrames()); }
// The engine hands out this object by reference, while scripts hold objects by pointer, so the
// address is taken. No copy is made, and scripts work on the same shared instance as the C++ code.
// The cache getters below do the same.
FileUtils* fileUtilsGetInstance() { return &FileUtils::getInstance(); }
void fileUtilsAddSearchPath(FileUtils* files, const std::string& path) { files->addSearchPath(path); }
TextureCache* textureCacheGetInstance() { return &TextureCache::getInstance(); }
Texture2D* textureCacheAddImage(TextureCache* cache, const std::string& path) { return cache->addImage(path); }
SpriteFrameCache* spriteFrameCacheGetInstance() { return &SpriteFrameCache::getInstance(); }
bool spriteFrameCacheAddSpriteFrames(SpriteFrameCache* cache, const std::string& plist)
{
    return cache->addSpriteFramesWithFile(plist);
}
AnimationCache* animationCacheGetInstance() { return &AnimationCache::getInstance(); }

// ---- touches

enum TouchPhase { TOUCH_BEGAN = 0, TOUCH_MOVED = 1, TOUCH_ENDED = 2, TOUCH_CANCELLED = 3 };

// The handler gets (phase, x, y) in scene coordinates; on began it claims the touch by returning
// true. The listener follows the node's place in the drawing order.
EventListenerTouchOneByOne* addTouchHandler(Node* node, int handler, bool swallow)
{
    // Builds one listener whose four callbacks all lead to the same script handler, told apart by
    // the phase number.
    auto* listener = EventListenerTouchOneByOne::create();
    listener->setSwallowTouches(swallow);
    // `call` captures the handler by value because the callbacks outlive this function, and each
    // of them stores its own copy. The inner lambda can hold `p` by reference, since the script
    // call has finished before `p` goes out of scope.
    auto call = [handler](int phase, Touch* touch) {
        const Vec2 p = touch->getLocation();
        // A touch that begins at (120, 48) reaches the script as (0, 120, 48), and its end at the
        // same place as (2, 120, 48).
        return callHandler(handler, 3, [&](LuaStack& s) {
            s.pushInt(phase);
            s.pushFloat(p.x);
            s.pushFloat(p.y);
        });
    };
    // Only this callback uses the handler's result. A handler that returns nothing yields 0, which
    // means the touch is not claimed.
    listener->onTouchBegan = [call](Touch* t, Event*) { return call(TOUCH_BEGAN, t) != 0; };
    listener->onTouchMoved = [call](Touch* t, Event*) { call(TOUCH_MOVED, t); };
    listener->onTouchEnded = [call](Touch* t, Event*) { call(TOUCH_ENDED, t); };
    listener->onTouchCancelled = [call](Touch* t, Event*) { call(TOUCH_CANCELLED, t); };
    Director::getInstance()->getEventDispatcher()->addEventListenerWithSceneGraphPriority(listener, node);
    // The listener goes back to the script because its `remove` method, bound to
    // removeTouchHandler, needs this very object to undo the registration.
    return listener;
}
void removeTouchHandler(EventListenerTouchOneByOne* listener)
{
    // Works from the listener alone, so the caller need not remember which node it was attached
    // to.
    Director::getInstance()->getEventDispatcher()->removeEventListener(listener);
}

// ---- audio and HTTP

int audioPlay(const std::string& path, bool loop, float volume) { return AudioEngine::play(path, loop, volume); }
// Leaves looping and volume to the defaults of AudioEngine::play.
int audioPlayOnce(const std::string& path) { return AudioEngine::play(path); }
// The state reaches scripts as the number of its enum value, so reordering that enum would change
// what scripts compare against.
int audioGetState(int id) { return int(AudioEngine::getState(id)); }
// The handler gets (audio id, path) when the sound ends by itself.
void audioSetFinishHandler(int id, int handler)
{
    // The id pushed is the one the audio engine reports when it calls back, so one handler can
    // serve several sounds. The handler's result is ignored.
    AudioEngine::setFinishCallback(id, [handler](int audioId, const std::string& path) {
        callHandler(handler, 2, [&](LuaStack& s) {
            s.pushInt(audioId);
            s.pushString(path);
        });
    });
}

// A GET whose answer reaches the handler on the main thread as (code, body, error text, tag).
void httpGet(const std::string& url, const std::string& tag, int handler)
{
    // No request type is set, so the GET relies on the default of HttpRequest. The tag comes back
    // unchanged with the answer, which lets one handler tell several requests apart.
    HttpRequest request;
    request.setUrl(url);
    request.setTag(tag);
    request.setResponseCallback([handler](const HttpResponse& response) {
        // There is no separate path for failure: the same four values are pushed for whatever
        // response arrives, so the handler must look at the code and the error text before it uses
        // the body.
        callHandler(handler, 4, [&](LuaStack& s) {
            s.pushInt(int(response.getResponseCode()));
            s.pushString(response.getResponseData());
            s.pushString(response.getErrorBuffer());
            s.pushString(response.getHttpRequest().getTag());
        });
    });
    // The request is moved into the client, so `request` must not be used after this line.
    // Anything the callback needs has to be captured or read from the response.
    HttpClient::getInstance()->send(std::move(request));
}

// Registers the reference-counted base, the nodes and the textures. Each class comes after the one
// it names as its base, for example Ref, Node, Layer, LayerColor; keep that order when adding a
// class.
void registerNodes(binder::Module& m)
{
    m.cls<Ref>("Ref").method("getReferenceCount", &Ref::getReferenceCount);
    m.cls<Node>("Node", binder::base<Ref>)
        .method("create", &Node::create)
        .method("setPosition", binder::instance(&nodeSetPosition))
        .method("getPosition", &Node::getPosition)
        .method("setPositionX", &Node::setPositionX)
        .method("setPositionY", &Node::setPositionY)
        .method("setAnchorPoint", &Node::setAnchorPoint)
        .method("getAnchorPoint", &Node::getAnchorPoint)
        .method("setContentSize", &Node::setContentSize)
        .method("getContentSize", &Node::getContentSize)
        .method("setScale", binder::overloads(binder::instance(&nodeSetScale), binder::instance(&nodeSetScaleXY)))
        .method("getScale", &Node::getScale)
        .method("setScaleX", &Node::setScaleX)
        .method("getScaleX", &Node::getScaleX)
        .method("setRotation", &Node::setRotation)
        .method("getRotation", &Node::getRotation)
        .method("setVisible", &Node::setVisible)
        .method("isVisible", &Node::isVisible)
        .method("setLocalZOrder", &Node::setLocalZOrder)
        .method("getLocalZOrder", &Node::getLocalZOrder)
        .method("addChild", binder::overloads(binder::instance(&nodeAddChild), binder::instance(&nodeAddChildZ),
                                              binder::instance(&nodeAddChildZTag)))
        .method("removeChild", binder::instance(&nodeRemoveChild))
        .method("removeFromParent", binder::instance(&nodeRemoveFromParent))
        .method("removeAllChildren", binder::instance(&nodeRemoveAllChildren))
        .method("getChildByTag", &Node::getChildByTag)
        .method("getChildByName", &Node::getChildByName)
        .method("getChildrenCount", binder::instance(&nodeGetChildrenCount))
        .method("getParent", &Node::getParent)
        .method("setTag", &Node::setTag)
        .method("getTag", &Node::getTag)
        .method("setName", &Node::setName)
        .method("getName", &Node::getName)
        .method("setOpacity", binder::instance(&nodeSetOpacity))
        .method("getOpacity", binder::instance(&nodeGetOpacity))
        .method("setColor", &Node::setColor)
        .method("getColor", &Node::getColor)
        .method("setCascadeOpacityEnabled", &Node::setCascadeOpacityEnabled)
        .method("setCascadeColorEnabled", &Node::setCascadeColorEnabled)
        .method("getBoundingBox", &Node::getBoundingBox)
        .method("convertToNodeSpace", &Node::convertToNodeSpace)
        .method("convertToWorldSpace", &Node::convertToWorldSpace)
        .method("scheduleUpdateScript", binder::instance(&nodeScheduleUpdateScript))
        .method("unscheduleUpdateScript", binder::instance(&nodeUnscheduleUpdateScript))
        .method("scheduleOnceScript", binder::instance(&nodeScheduleOnceScript))
        .method("addTouchHandler", binder::instance(&addTouchHandler))
        .method("isRunning", &Node::isRunning)
        .method("runAction", binder::instance(&nodeRunAction))
        .method("stopAllActions", &Node::stopAllActions)
        .method("stopActionByTag", &Node::stopActionByTag)
        .method("getActionByTag", &Node::getActionByTag)
        .method("getNumberOfRunningActions", binder::instance(&nodeRunningActions));
    m.cls<Scene>("Scene", binder::base<Node>).method("create", &sceneCreate);
    m.cls<Layer>("Layer", binder::base<Node>).method("create", &layerCreate);
    // The two create forms differ in argument count: a colour alone, or a colour with width and
    // height.
    m.cls<LayerColor>("LayerColor", binder::base<Layer>)
        .method("create", binder::overloads(&layerColorCreate, &layerColorCreateSized));
    // Has no create method here; scripts obtain a texture from the texture cache or from a
    // sprite's getTexture.
    m.cls<Texture2D>("Texture2D", binder::base<Ref>)
        .method("getPixelsWide", &Texture2D::getPixelsWide)
        .method("getPixelsHigh", &Texture2D::getPixelsHigh)
        .method("getContentSize", &Texture2D::getContentSize);
    m.cls<SpriteFrame>("SpriteFrame", binder::base<Ref>)
        .method("getRect", &SpriteFrame::getRect)
        .method("getOriginalSize", &SpriteFrame::getOriginalSize);
    // setSpriteFrame takes a frame name and setTexture a file path, although getTexture returns a
    // texture object. The result of getTexture is therefore not an argument for setTexture.
    m.cls<Sprite>("Sprite", binder::base<Node>)
        .method("create", binder::overloads(&spriteCreateEmpty, &spriteCreate))
        .method("createWithSpriteFrameName", &spriteCreateWithSpriteFrameName)
        .method("setSpriteFrame", binder::instance(&spriteSetSpriteFrameName))
        .method("setTexture", binder::instance(&spriteSetTextureFile))
        .method("getTexture", &Sprite::getTexture)
        .method("setFlippedX", &Sprite::setFlippedX)
        .method("setFlippedY", &Sprite::setFlippedY)
        .method("isFlippedX", &Sprite::isFlippedX)
        .method("isFlippedY", &Sprite::isFlippedY)
        .method("setAdditiveColor", binder::instance(&spriteSetAdditiveColor))
        .method("clearAdditiveColor", &Sprite::clearAdditiveColor)
        .method("hasAdditiveColor", &Sprite::hasAdditiveColor)
        .method("setHSL", binder::instance(&spriteSetHSL))
        .method("clearHSL", &Sprite::clearHSL)
        .method("hasHSL", &Sprite::hasHSL)
        .method("setBlendFunc", binder::instance(&spriteSetBlendFunc))
        .method("resetBlendFunc", &Sprite::resetBlendFunc);
}

// Registers the shared services and the listener classes. EventListener names Ref as its base, so
// registerNodes has to run first.
void registerServices(binder::Module& m)
{
    // Scripts see Director::end under the name endMainLoop; the other names match the C++ members.
    m.cls<Director>("Director")
        .method("getInstance", &directorGetInstance)
        .method("getRunningScene", &Director::getRunningScene)
        .method("getWinSize", &Director::getWinSize)
        .method("getVisibleSize", &Director::getVisibleSize)
        .method("getVisibleOrigin", &Director::getVisibleOrigin)
        .method("getTotalFrames", binder::instance(&directorGetTotalFrames))
        .method("getAnimationInterval", &Director::getAnimationInterval)
        .method("stopAnimation", &Director::stopAnimation)
        .method("startAnimation", &Director::startAnimation)
        .method("endMainLoop", binder::instance(&directorEnd));
    m.cls<FileUtils>("FileUtils")
        .method("getInstance", &fileUtilsGetInstance)
        .method("fullPathForFilename", &FileUtils::fullPathForFilename)
        .method("isFileExist", &FileUtils::isFileExist)
        .method("getStringFromFile", &FileUtils::getStringFromFile)
        .method("getWritablePath", &FileUtils::getWritablePath)
        .method("addSearchPath", binder::instance(&fileUtilsAddSearchPath));
    m.cls<TextureCache>("TextureCache")
        .method("getInstance", &textureCacheGetInstance)
        .method("addImage", binder::instance(&textureCacheAddImage))
        .method("getTextureForKey", &TextureCache::getTextureForKey)
        .method("removeTextureForKey", &TextureCache::removeTextureForKey)
        .method("removeUnusedTextures", &TextureCache::removeUnusedTextures);
    m.cls<SpriteFrameCache>("SpriteFrameCache")
        .method("getInstance", &spriteFrameCacheGetInstance)
        .method("addSpriteFrames", binder::instance(&spriteFrameCacheAddSpriteFrames))
        .method("getSpriteFrameByName", &SpriteFrameCache::getSpriteFrameByName)
        .method("removeSpriteFramesFromFile", &SpriteFrameCache::removeSpriteFramesFromFile);
    m.cls<AnimationCache>("AnimationCache")
        .method("getInstance", &animationCacheGetInstance)
        .method("removeAnimation", &AnimationCache::removeAnimation);
    m.cls<EventListener>("EventListener", binder::base<Ref>)
        .method("setEnabled", &EventListener::setEnabled)
        .method("isEnabled", &EventListener::isEnabled);
    // This is the type addTouchHandler returns, so a script keeps that result and calls remove on
    // it to stop receiving touches.
    m.cls<EventListenerTouchOneByOne>("EventListenerTouchOneByOne", binder::base<EventListener>)
        .method("remove", binder::instance(&removeTouchHandler));
    // Offers no getInstance: play, getState and setFinishHandler are bound without an object, and
    // a sound is named by its id. A script gives play either the path alone or path, loop and
    // volume.
    m.cls<AudioEngine>("AudioEngine")
        .method("play", binder::overloads(&audioPlayOnce, &audioPlay))
        .method("stop", &AudioEngine::stop)
        .method("stopAll", &AudioEngine::stopAll)
        .method("pause", &AudioEngine::pause)
        .method("resume", &AudioEngine::resume)
        .method("getState", &audioGetState)
        .method("setVolume", &AudioEngine::setVolume)
        .method("getVolume", &AudioEngine::getVolume)
        .method("getDuration", &AudioEngine::getDuration)
        .method("setFinishHandler", &audioSetFinishHandler);
    // The client instance is fetched inside httpGet, so scripts call get on the class itself.
    m.cls<HttpClient>("HttpClient").method("get", &httpGet);
}

} // namespace

// Opens the module and fills it in dependency order. All three steps receive the same Module
// object by reference, so it has to live until the last of them returns.
void lua_register_engine(lua_State* L)
{
    binder::Module m(L, "engine", binder::Module::Table::Own);
    registerNodes(m);
    registerServices(m);
    lua_register_engine_actions(m);
}
