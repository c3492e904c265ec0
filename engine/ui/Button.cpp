/*
 * Builds a button from sprites stacked under one holder node and switches their visibility as the
 * widget's state changes. init has to run first, since it makes the sprites that the loaders fill.
 * The loaders go through loadPicture, which marks the state as having a picture, centres the
 * sprites and picks the visible one again. Loading the normal picture also resizes the button.
 */
#include "engine/ui/Button.h"

namespace engine {

Button* Button::create()
{
    auto* button = new Button();
    return autoreleaseIfInitialized(button, button->init());
}

// A pressed or disabled name that is given but fails to load fails the whole button; only an empty
// name is skipped. The chain stops at the first failure.
Button* Button::create(const std::string& normal, const std::string& pressed, const std::string& disabled,
                       TextureResType type)
{
    auto* button = new Button();
    const bool ok = button->init() && button->loadTextureNormal(normal, type) &&
                    (pressed.empty() || button->loadTexturePressed(pressed, type)) &&
                    (disabled.empty() || button->loadTextureDisabled(disabled, type));
    return autoreleaseIfInitialized(button, ok);
}

bool Button::init()
{
    if (!Widget::init())
        return false;
    _pictures = Node::create();
    _normal = Sprite::create();
    _pressed = Sprite::create();
    _disabled = Sprite::create();
    if (!_pictures || !_normal || !_pressed || !_disabled)
        return false;
    for (Sprite* picture : {_normal, _pressed, _disabled})
        _pictures->addChild(picture);
    // Below any child the game adds (a title, an icon).
    addChild(_pictures, -1);
    setTouchEnabled(true);
    onStateChanged(getState());
    return true;
}

bool Button::loadTextures(const std::string& normal, const std::string& pressed, const std::string& disabled,
                          TextureResType type)
{
    // Each result is taken before they are combined, so one failed picture does not keep the
    // others from being tried.
    const bool normalOk = loadTextureNormal(normal, type);
    const bool pressedOk = loadTexturePressed(pressed, type);
    const bool disabledOk = loadTextureDisabled(disabled, type);
    return normalOk && pressedOk && disabledOk;
}

bool Button::loadTextureNormal(const std::string& name, TextureResType type)
{
    if (!loadPicture(_normal, _hasNormal, name, type))
        return false;
    setContentSize(_normal->getContentSize());
    // loadPicture centred the sprites in the old size, so they are placed again: a 200 by 80
    // picture puts them at (100, 40).
    layOutPictures();
    return true;
}

bool Button::loadTexturePressed(const std::string& name, TextureResType type)
{
    return loadPicture(_pressed, _hasPressed, name, type);
}

bool Button::loadTextureDisabled(const std::string& name, TextureResType type)
{
    return loadPicture(_disabled, _hasDisabled, name, type);
}

bool Button::loadPicture(Sprite* sprite, bool& loaded, const std::string& name, TextureResType type)
{
    if (!loadWidgetPicture(sprite, name, type, "Button"))
        return false;
    loaded = true;
    layOutPictures();
    // The new picture may belong to the state the button is in now, so the choice is made anew.
    onStateChanged(getState());
    return true;
}

void Button::layOutPictures()
{
    const Size& size = getContentSize();
    _pictures->setContentSize(size);
    for (Sprite* picture : {_normal, _pressed, _disabled})
        picture->setPosition(size.width / 2, size.height / 2);
}

void Button::onStateChanged(State state)
{
    // Before init has made the sprites there is nothing to switch.
    if (!_normal)
        return;
    Sprite* shown = _normal;
    if (state == State::PRESSED && _hasPressed)
        shown = _pressed;
    else if (state == State::DISABLED && _hasDisabled)
        shown = _disabled;
    for (Sprite* picture : {_normal, _pressed, _disabled})
        picture->setVisible(picture == shown);
}

} // namespace engine
