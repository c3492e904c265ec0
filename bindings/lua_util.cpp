/*
 * Publishes the native helper classes to Lua as the module `util`, with one registration function
 * for each group of classes. lua_register_util opens the module and hands it by reference to these
 * functions, which add their classes as chains of a script name and a member pointer. Where a
 * native signature does not suit a script, a small free function that takes the object first is
 * bound instead: it supplies the argument a script cannot give, or turns a null one away before
 * the native call. The names are strings that scripts look up, so changing one breaks the scripts
 * that use it.
 */
#include "bindings/lua_util.h"

#include "bindings/binder/Binder.h"
#include "FrameWork/FW_FrameWork/ArrayDelegate.h"
#include "FrameWork/FW_FrameWork/CLuaErrorUtil.h"
#include "FrameWork/FW_FrameWork/CUtilDelegate.h"
#include "FrameWork/FW_Util/CColorUtil.h"
#include "FrameWork/FW_Util/CFullScreenClickMask.h"
#include "FrameWork/FW_Util/CGlowUtil.h"
#include "FrameWork/FW_Util/CGuildMask.h"
#include "FrameWork/FW_Util/CSimpleLight.h"
#include "FrameWork/FW_Util/ShaderNode.h"
#include "FrameWork/FW_Util/Shaker.h"

namespace {

// The masks' touch methods as scripts call them: with the touch alone (the event is native only).
template <typename Mask>
bool touchBegan(Mask* mask, engine::Touch* touch)
{
    // A null touch answers false without calling the mask, so the script sees a touch that was not
    // claimed. The event is passed as null, so a ccTouchBegan bound this way must not read it.
    return touch && mask->ccTouchBegan(touch, nullptr);
}
template <typename Mask>
void touchMoved(Mask* mask, engine::Touch* touch)
{
    // Nothing is returned here, so a null touch is simply dropped.
    if (touch)
        mask->ccTouchMoved(touch, nullptr);
}
template <typename Mask>
void touchEnded(Mask* mask, engine::Touch* touch)
{
    if (touch)
        mask->ccTouchEnded(touch, nullptr);
}

// Takes the engine's Node and not a mask, so it fits any class derived from Node.
void setPositionZ(engine::Node* node, float z) { node->setPositionZ(z); }

bool shaderNodeInitWithTexture(ShaderNode* node, engine::Texture2D* texture, engine::Rect rect)
{
    // Without a texture the result is false and the node's own initWithTexture does not run. The
    // rect is not checked.
    return texture && node->initWithTexture(texture, rect);
}

void registerClickMask(binder::Module& util)
{
    using M = CFullScreenClickMask;
    // Naming the base lets scripts call the methods bound for engine::Sprite on a mask too. The
    // three touch methods use the wrappers above, instantiated for this class, so scripts pass
    // just the touch.
    util.cls<M>("CFullScreenClickMask", binder::base<engine::Sprite>)
        .ctor<>()
        .method("create", &M::create)
        .method("init", &M::init)
        .method("setClickFun", &M::setClickFun)
        .method("setBgBlack", &M::setBgBlack)
        .method("setBgNormal", &M::setBgNormal)
        .method("setOpacity", &M::setOpacity)
        .method("setTouchenabled", &M::setTouchenabled)
        .method("onEnter", &M::onEnter)
        .method("onExit", &M::onExit)
        .method("ccTouchBegan", binder::instance(&touchBegan<M>))
        .method("ccTouchMoved", binder::instance(&touchMoved<M>))
        .method("ccTouchEnded", binder::instance(&touchEnded<M>))
        .method("setPositionZ", binder::instance(&setPositionZ));
}

void registerScriptBridgeHelpers(binder::Module& util)
{
    // No constructor is bound, so scripts use these functions without making an object through
    // this binding.
    util.cls<CUtilDelegate>("CUtilDelegate")
        .method("milliSecondNow", &CUtilDelegate::milliSecondNow)
        .method("SecondCurDay", &CUtilDelegate::SecondCurDay)
        .method("bit_and", &CUtilDelegate::bit_and)
        .method("getMd5", &CUtilDelegate::getMd5)
        .method("SetClipData", &CUtilDelegate::SetClipData);

    // The engine's error-delegate interface is CLuaErrorUtil's base class for method lookup.
    util.cls<engine::ScriptErrorDelegate>("ScriptErrorDelegate")
        .method("catchErrorMsg", &engine::ScriptErrorDelegate::catchErrorMsg);
    // Scripts obtain the object through getInstance, as no constructor is bound. catchErrorMsg is
    // bound on the base as well as here, so it can be called through either type.
    util.cls<CLuaErrorUtil>("CLuaErrorUtil", binder::base<engine::ScriptErrorDelegate>)
        .method("getInstance", &CLuaErrorUtil::getInstance)
        .method("init", &CLuaErrorUtil::init)
        .method("initDelegate", &CLuaErrorUtil::initDelegate)
        .method("setLuaDelegate", &CLuaErrorUtil::setLuaDelegate)
        .method("setMsgErrorDelegate", &CLuaErrorUtil::setMsgErrorDelegate)
        .method("update", &CLuaErrorUtil::update)
        .method("catchErrorMsg", &CLuaErrorUtil::catchErrorMsg)
        .method("catchMsgFunError", &CLuaErrorUtil::catchMsgFunError);

    // Scripts can create an ArrayDelegate and also end its life: release is bound as a deleter and
    // not as an ordinary method, so the object must not be used after that call.
    util.cls<ArrayDelegate>("ArrayDelegate")
        .ctor<>()
        .method("addObject", &ArrayDelegate::addObject)
        .method("count", &ArrayDelegate::count)
        .method("objectAtIndex", &ArrayDelegate::objectAtIndex)
        .deleter("release");
}

void registerShaker(binder::Module& util)
{
    // With ActionInterval as its base, a Shaker can go wherever a script passes an action to the
    // engine.
    util.cls<Shaker>("Shaker", binder::base<engine::ActionInterval>)
        .ctor<>()
        .method("create", &Shaker::create)
        .method("createWithStrength", &Shaker::createWithStrength)
        .method("initWithDuration", &Shaker::initWithDuration);
}

void registerGuideMask(binder::Module& util)
{
    using M = CGuildMask;
    // Handlers for the start and the end of a touch are registered and dropped separately, so a
    // script has to undo each one through its own Unregist method. The spellings, destory
    // included, are what scripts call and have to stay as they are.
    util.cls<M>("CGuildMask", binder::base<engine::Node>)
        .ctor<>()
        .method("init", &M::init)
        .method("setRectMask", &M::setRectMask)
        .method("setCCNodeMask", &M::setCCNodeMask)
        .method("clear", &M::clear)
        .method("setTouchenabled", &M::setTouchenabled)
        .method("RegistScripttouchBegan", &M::RegistScripttouchBegan)
        .method("UnregistScripttouchBegan", &M::UnregistScripttouchBegan)
        .method("RegistScripttouchEnd", &M::RegistScripttouchEnd)
        .method("UnregistScripttouchEnd", &M::UnregistScripttouchEnd)
        .method("onEnter", &M::onEnter)
        .method("onExit", &M::onExit)
        .method("ccTouchBegan", binder::instance(&touchBegan<M>))
        .method("ccTouchMoved", binder::instance(&touchMoved<M>))
        .method("ccTouchEnded", binder::instance(&touchEnded<M>))
        .method("destory", &M::destory);
}

void registerGlow(binder::Module& util)
{
    // Bound without a base or a constructor, like CUtilDelegate: the node to change is an
    // argument, not the object itself.
    util.cls<CGlowUtil>("CGlowUtil")
        .method("addGlowToNode", &CGlowUtil::addGlowToNode)
        .method("removeGlowFromNode", &CGlowUtil::removeGlowFromNode);
}

void registerLight(binder::Module& util)
{
    // Each setting has its own setter, so a script can change one without passing the others
    // again.
    util.cls<CSimpleLight>("CSimpleLight", binder::base<engine::Sprite>)
        .ctor<>()
        .method("create", &CSimpleLight::create)
        .method("init", &CSimpleLight::init)
        .method("setRadius", &CSimpleLight::setRadius)
        .method("setLightPos", &CSimpleLight::setLightPos)
        .method("setTexSize", &CSimpleLight::setTexSize)
        .method("setBrightRatio", &CSimpleLight::setBrightRatio)
        .method("setDarkRatio", &CSimpleLight::setDarkRatio);
}

void registerShaderNode(binder::Module& util)
{
    // No constructor is bound, so shaderNodeWithVertex is the way to get a node from a script.
    // initWithTexture is the wrapper that checks for null, not the member. Each kind of uniform
    // has its own method name, so the script picks the type by the method it calls.
    util.cls<ShaderNode>("ShaderNode", binder::base<engine::Sprite>)
        .method("shaderNodeWithVertex", &ShaderNode::shaderNodeWithVertex)
        .method("initWithTexture", binder::instance(&shaderNodeInitWithTexture))
        .method("setUniformInt", &ShaderNode::setUniformInt)
        .method("setUniformFloat", &ShaderNode::setUniformFloat)
        .method("setUniformVec2", &ShaderNode::setUniformVec2)
        .method("setUniformVec4", &ShaderNode::setUniformVec4);
}

void registerColor(binder::Module& util)
{
    // The ToNode and ToUI functions are bound under separate names, so the script must choose the
    // one that fits its object and undo it with the remove function of the same family.
    // removeHSLToNode is the counterpart of addHSLToNode in spite of its "To"; addShaderToNode has
    // no counterpart bound here.
    util.cls<CColorUtil>("CColorUtil")
        .method("addGrayToNode", &CColorUtil::addGrayToNode)
        .method("removeGrayFromNode", &CColorUtil::removeGrayFromNode)
        .method("addGrayToUI", &CColorUtil::addGrayToUI)
        .method("removeGrayFromUI", &CColorUtil::removeGrayFromUI)
        .method("addColorToNode", &CColorUtil::addColorToNode)
        .method("removeColorFromNode", &CColorUtil::removeColorFromNode)
        .method("addColorToUI", &CColorUtil::addColorToUI)
        .method("removeColorFromUI", &CColorUtil::removeColorFromUI)
        .method("addHSLToNode", &CColorUtil::addHSLToNode)
        .method("removeHSLToNode", &CColorUtil::removeHSLToNode)
        .method("addShaderToNode", &CColorUtil::addShaderToNode);
}

} // namespace

// Classes register in the module's fixed order: CFullScreenClickMask, CUtilDelegate,
// CLuaErrorUtil, ArrayDelegate, Shaker, CGuildMask, CGlowUtil, CSimpleLight, ShaderNode,
// CColorUtil.
void lua_register_util(lua_State* L)
{
    // One module object is shared by all the calls below, so every class ends up under the same
    // `util` name.
    binder::Module util(L, "util");
    registerClickMask(util);
    registerScriptBridgeHelpers(util);
    registerShaker(util);
    registerGuideMask(util);
    registerGlow(util);
    registerLight(util);
    registerShaderNode(util);
    registerColor(util);
}
