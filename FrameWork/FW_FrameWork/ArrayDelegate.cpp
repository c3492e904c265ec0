/*
 * A bounds-checked list of retained engine objects: a null is logged and not stored, so each index
 * below count yields an object.
 */
#include "FrameWork/FW_FrameWork/ArrayDelegate.h"

#include "engine/base/Log.h"

void ArrayDelegate::addObject(engine::Ref* object)
{
    if (!object) {
        engine::log("<ArrayDelegate>addObject: no object to add");
        return;
    }
    _array.emplace_back(object);
}

engine::Ref* ArrayDelegate::objectAtIndex(int index) const
{
    if (index < 0 || index >= count()) {
        engine::log("index out of range in getObjectAtIndex()");
        return nullptr;
    }
    return _array[static_cast<size_t>(index)].get();
}
