/*
 * Wraps one sprite in a widget whose size follows the loaded picture. init makes the sprite, so it
 * has to succeed before loadTexture runs; create keeps that order.
 */
#include "engine/ui/ImageView.h"

namespace engine {

ImageView* ImageView::create()
{
    auto* view = new ImageView();
    return autoreleaseIfInitialized(view, view->init());
}

ImageView* ImageView::create(const std::string& name, TextureResType type)
{
    auto* view = new ImageView();
    return autoreleaseIfInitialized(view, view->init() && view->loadTexture(name, type));
}

bool ImageView::init()
{
    if (!Widget::init())
        return false;
    _picture = Sprite::create();
    if (!_picture)
        return false;
    addChild(_picture, -1);
    return true;
}

bool ImageView::loadTexture(const std::string& name, TextureResType type)
{
    if (!loadWidgetPicture(_picture, name, type, "ImageView"))
        return false;
    // Read after loading, when the sprite has its new size: a 64 by 32 picture makes the widget 64
    // by 32 and puts the sprite at (32, 16).
    const Size& size = _picture->getContentSize();
    setContentSize(size);
    _picture->setPosition(size.width / 2, size.height / 2);
    return true;
}

} // namespace engine
