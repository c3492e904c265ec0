// The engine module's actions and text labels.

#include "bindings/binder/Binder.h"
#include "bindings/lua_engine.h"
#include "engine/actions/Actions.h"
#include "engine/scene/Label.h"
#include "engine/script/ScriptCall.h"

using namespace engine;

namespace {

// The pair is an offset here and a target in moveTo. For a node at (10, 20), the values 5 and 0
// lead to (15, 20) with moveBy and to (5, 0) with moveTo.
MoveBy* moveBy(float duration, float dx, float dy) { return MoveBy::create(duration, Vec2(dx, dy)); }
MoveTo* moveTo(float duration, float x, float y) { return MoveTo::create(duration, Vec2(x, y)); }
JumpBy* jumpBy(float duration, float dx, float dy, float height, int jumps)
{
    return JumpBy::create(duration, Vec2(dx, dy), height, jumps);
}
JumpTo* jumpTo(float duration, float x, float y, float height, int jumps)
{
    return JumpTo::create(duration, Vec2(x, y), height, jumps);
}
// Clamps before the cast, as 256 would otherwise wrap to 0 and fade the node out instead of in.
FadeTo* fadeTo(float duration, int opacity) { return FadeTo::create(duration, uint8_t(std::clamp(opacity, 0, 255))); }
// A negative count is raised to 0 first. Converted directly to a 32-bit unsigned, -1 would become
// 4294967295 repeats.
Repeat* repeat(FiniteTimeAction* action, int times) { return Repeat::create(action, unsigned(std::max(times, 0))); }

// The handler is called with no argument when the sequence reaches it.
CallFunc* callHandler(int handler)
{
    // The handler is captured by value because the action runs long after this function has
    // returned.
    return CallFunc::create(std::function<void()>([handler] { callScriptHandler(handler); }));
}

Label* labelCreate(const std::string& text, const std::string& font, float size)
{
    return Label::createWithSystemFont(text, font, size);
}
void labelSetHorizontalAlignment(Label* label, int alignment)
{
    // Keeps the number within 0 to 2 before it becomes an enum value: -1 is treated as 0 and 7 as
    // 2.
    label->setHorizontalAlignment(TextHAlignment(std::clamp(alignment, 0, 2)));
}

} // namespace

// Needs Ref and Node in the module already, since Action and Label build on them;
// lua_register_engine calls registerNodes first for that reason. Within this function too, each
// base precedes its derived classes.
void lua_register_engine_actions(binder::Module& m)
{
    m.cls<Action>("Action", binder::base<Ref>)
        .method("setTag", &Action::setTag)
        .method("getTag", &Action::getTag)
        .method("clone", &Action::clone)
        .method("reverse", &Action::reverse);
    m.cls<FiniteTimeAction>("FiniteTimeAction", binder::base<Action>)
        .method("getDuration", &FiniteTimeAction::getDuration);
    // This class and ActionInstant have no create method: they only link the concrete actions
    // below to FiniteTimeAction, from which scripts get getDuration.
    m.cls<ActionInterval>("ActionInterval", binder::base<FiniteTimeAction>);
    m.cls<ActionInstant>("ActionInstant", binder::base<FiniteTimeAction>);
    m.cls<MoveBy>("MoveBy", binder::base<ActionInterval>).method("create", &moveBy);
    m.cls<MoveTo>("MoveTo", binder::base<MoveBy>).method("create", &moveTo);
    m.cls<JumpBy>("JumpBy", binder::base<MoveBy>).method("create", &jumpBy);
    m.cls<JumpTo>("JumpTo", binder::base<JumpBy>).method("create", &jumpTo);
    m.cls<FadeTo>("FadeTo", binder::base<ActionInterval>).method("create", &fadeTo);
    m.cls<FadeIn>("FadeIn", binder::base<FadeTo>).method("create", &FadeIn::create);
    m.cls<FadeOut>("FadeOut", binder::base<FadeTo>).method("create", &FadeOut::create);
    m.cls<DelayTime>("DelayTime", binder::base<ActionInterval>).method("create", &DelayTime::create);
    m.cls<Sequence>("Sequence", binder::base<ActionInterval>).method("create", &Sequence::create);
    m.cls<Spawn>("Spawn", binder::base<ActionInterval>).method("create", &Spawn::create);
    m.cls<Repeat>("Repeat", binder::base<ActionInterval>).method("create", &repeat);
    // Registered under Action and not FiniteTimeAction, because it never ends. Scripts thus get no
    // getDuration on it, and it does not fit the FiniteTimeAction that Repeat takes.
    m.cls<RepeatForever>("RepeatForever", binder::base<Action>).method("create", &RepeatForever::create);
    m.cls<EaseExponentialIn>("EaseExponentialIn", binder::base<ActionInterval>)
        .method("create", &EaseExponentialIn::create);
    m.cls<EaseExponentialOut>("EaseExponentialOut", binder::base<ActionInterval>)
        .method("create", &EaseExponentialOut::create);
    // The function bound here is this unit's own callHandler; the template of that name in
    // lua_engine.cpp is separate, as both are in anonymous namespaces.
    m.cls<CallFunc>("CallFunc", binder::base<ActionInstant>).method("create", &callHandler);
    m.cls<Label>("Label", binder::base<Node>)
        .method("create", &labelCreate)
        .method("setString", &Label::setString)
        .method("getString", &Label::getString)
        .method("setTextColor", &Label::setTextColor)
        .method("setSystemFontSize", &Label::setSystemFontSize)
        .method("setDimensions", &Label::setDimensions)
        .method("setHorizontalAlignment", binder::instance(&labelSetHorizontalAlignment));
}
