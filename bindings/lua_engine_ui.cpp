// The engine module's interface widgets, character-map labels, shader programs and touches.

#include "bindings/binder/Binder.h"
#include "bindings/lua_engine.h"
#include "engine/events/Touch.h"
#include "engine/renderer/GLProgram.h"
#include "engine/renderer/Shaders.h"
#include "engine/scene/LabelAtlas.h"
#include "engine/script/ScriptCall.h"
#include "engine/ui/Button.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Widget.h"

using namespace engine;

namespace {

// The handler is called with no argument on every click.
void widgetAddClickHandler(Widget* widget, int handler)
{
    // The clicked widget is not passed on, so a script that shares one handler between buttons
    // must learn by other means which one was clicked. The number is captured by value because
    // clicks come after this call has ended.
    widget->addClickEventListener([handler](Widget*) { callScriptHandler(handler); });
}

Button* buttonCreate(const std::string& normal, const std::string& pressed, const std::string& disabled)
{
    return Button::create(normal, pressed, disabled);
}
// Leaves the pressed and disabled pictures to the defaults of Button::create. Scripts may give one
// name or all three, as no two-name form is bound.
Button* buttonCreateNormal(const std::string& normal) { return Button::create(normal); }
ImageView* imageViewCreate(const std::string& name) { return ImageView::create(name); }

GLProgram* programCreate(const std::string& vertex, const std::string& fragment)
{
    // Both strings are shader source text, not file names, and the pointers from c_str are valid
    // only while the arguments live, that is, during this call.
    return GLProgram::createWithByteArrays(vertex.c_str(), fragment.c_str());
}
// A fragment shader file of the game's with the sprite vertex shader (world-space vertices).
GLProgram* programCreateWithFragmentFile(const std::string& fragmentFile)
{
    return GLProgram::createWithFragmentFile(shaders::positionTextureColorNoModelViewVert, fragmentFile);
}

} // namespace

// Widget and LabelAtlas build on Node, and GLProgram and Touch on Ref, so those two bases must be
// registered in the module beforehand. Widget likewise precedes Button and ImageView.
void lua_register_engine_ui(binder::Module& m)
{
    m.cls<Widget>("Widget", binder::base<Node>)
        .method("setEnabled", &Widget::setEnabled)
        .method("isEnabled", &Widget::isEnabled)
        .method("setBright", &Widget::setBright)
        .method("isBright", &Widget::isBright)
        .method("setTouchEnabled", &Widget::setTouchEnabled)
        .method("isTouchEnabled", &Widget::isTouchEnabled)
        .method("addClickHandler", binder::instance(&widgetAddClickHandler))
        .method("getVirtualRenderer", &Widget::getVirtualRenderer);
    m.cls<Button>("Button", binder::base<Widget>)
        .method("create", binder::overloads(&buttonCreateNormal, &buttonCreate))
        .method("getRendererNormal", &Button::getRendererNormal)
        .method("getRendererClicked", &Button::getRendererClicked)
        .method("getRendererDisabled", &Button::getRendererDisabled);
    m.cls<ImageView>("ImageView", binder::base<Widget>).method("create", &imageViewCreate);
    m.cls<GLProgram>("GLProgram", binder::base<Ref>)
        .method("createWithByteArrays", &programCreate)
        .method("createWithFragmentFile", &programCreateWithFragmentFile);
    m.cls<LabelAtlas>("LabelAtlas", binder::base<Node>)
        .method("create", &LabelAtlas::create)
        .method("setString", &LabelAtlas::setString)
        .method("getString", &LabelAtlas::getString);
    // Bound for reading only: scripts can ask a touch for its position but get no way to create
    // one.
    m.cls<Touch>("Touch", binder::base<Ref>)
        .method("getLocation", &Touch::getLocation)
        .method("getLocationInView", &Touch::getLocationInView);
}
