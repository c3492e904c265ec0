#include "bindings/lua_util.h"

#include "bindings/binder/Binder.h"
#include "FrameWork/FW_FrameWork/ArrayDelegate.h"
#include "FrameWork/FW_FrameWork/CLuaErrorUtil.h"
#include "FrameWork/FW_FrameWork/CUtilDelegate.h"

// Classes register in the module's fixed order: CFullScreenClickMask, CUtilDelegate,
// CLuaErrorUtil, ArrayDelegate, Shaker, CGuildMask, CGlowUtil, CSimpleLight, ShaderNode,
// CColorUtil; the display utilities join at their places when they are built.
void lua_register_util(lua_State* L)
{
    binder::Module util(L, "util");
    util.cls<CUtilDelegate>("CUtilDelegate")
        .method("milliSecondNow", &CUtilDelegate::milliSecondNow)
        .method("SecondCurDay", &CUtilDelegate::SecondCurDay)
        .method("bit_and", &CUtilDelegate::bit_and)
        .method("getMd5", &CUtilDelegate::getMd5)
        .method("SetClipData", &CUtilDelegate::SetClipData);

    // The engine's error-delegate interface is CLuaErrorUtil's base class for method lookup.
    util.cls<engine::ScriptErrorDelegate>("ScriptErrorDelegate")
        .method("catchErrorMsg", &engine::ScriptErrorDelegate::catchErrorMsg);
    util.cls<CLuaErrorUtil>("CLuaErrorUtil", binder::base<engine::ScriptErrorDelegate>)
        .method("getInstance", &CLuaErrorUtil::getInstance)
        .method("init", &CLuaErrorUtil::init)
        .method("initDelegate", &CLuaErrorUtil::initDelegate)
        .method("setLuaDelegate", &CLuaErrorUtil::setLuaDelegate)
        .method("setMsgErrorDelegate", &CLuaErrorUtil::setMsgErrorDelegate)
        .method("update", &CLuaErrorUtil::update)
        .method("catchErrorMsg", &CLuaErrorUtil::catchErrorMsg)
        .method("catchMsgFunError", &CLuaErrorUtil::catchMsgFunError);

    util.cls<ArrayDelegate>("ArrayDelegate")
        .ctor<>()
        .method("addObject", &ArrayDelegate::addObject)
        .method("count", &ArrayDelegate::count)
        .method("objectAtIndex", &ArrayDelegate::objectAtIndex)
        .deleter("release");
}
