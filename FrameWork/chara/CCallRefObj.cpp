/*
 * Creates autoreleased end markers, so a caller that keeps one must retain it.
 */
#include "FrameWork/chara/CCallRefObj.h"

CCallRefObj* CCallRefObj::create()
{
    auto* object = new CCallRefObj();
    object->autorelease();
    return object;
}
