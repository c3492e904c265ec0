/*
 * Hands out the one story manager, built on first use.
 */
#include "FrameWork/battle/CStoryMgr.h"

CStoryMgr* CStoryMgr::instance()
{
    static CStoryMgr manager;
    return &manager;
}
