/*
 * Counts references inside the objects and keeps a pool of references to give up later. A new
 * object starts with one reference, owned by its creator; autorelease passes a reference to the
 * pool without adding one, and clear releases it. Reference counts are plain integers, so two
 * threads must not change one object's count at the same time.
 */
#include "engine/base/Ref.h"

#include <algorithm>
#include <atomic>
#include <cassert>

namespace engine {

namespace {
Ref::DestroyHook g_destroyHook = nullptr;
AutoreleasePool* g_pool = nullptr;
std::atomic<uint32_t> g_nextID{1};
// Objects may die on loader threads, so the counters are atomic.
std::atomic<size_t> g_liveByType[Ref::kObjectTypeCount];

bool isCountedType(int type) { return type > 0 && type < Ref::kObjectTypeCount; }
}

Ref::Ref() : _ID(g_nextID.fetch_add(1, std::memory_order_relaxed)) {}

// The derived parts are already destroyed when the hook runs, so it can use the pointer only as a
// Ref.
Ref::~Ref()
{
    setObjectType(0);
    if (_scriptTracked && g_destroyHook)
        g_destroyHook(this);
}

void Ref::setObjectType(int type)
{
    if (isCountedType(_objectType))
        g_liveByType[_objectType].fetch_sub(1, std::memory_order_relaxed);
    // Types outside 1 to 31 are stored as 0, so a later decrement always matches an earlier
    // increment.
    _objectType = isCountedType(type) ? type : 0;
    if (_objectType != 0)
        g_liveByType[_objectType].fetch_add(1, std::memory_order_relaxed);
}

size_t Ref::liveObjectCount(int type)
{
    return isCountedType(type) ? g_liveByType[type].load(std::memory_order_relaxed) : 0;
}

void Ref::setTrackedDestroyHook(DestroyHook hook) { g_destroyHook = hook; }

void Ref::retain()
{
    assert(_referenceCount > 0);
    ++_referenceCount;
}

void Ref::release()
{
    assert(_referenceCount > 0);
    if (--_referenceCount == 0)
        delete this;
}

Ref* Ref::autorelease()
{
    AutoreleasePool::getInstance().addObject(this);
    return this;
}

AutoreleasePool& AutoreleasePool::getInstance()
{
    if (!g_pool)
        g_pool = new AutoreleasePool();
    return *g_pool;
}

void AutoreleasePool::destroyInstance()
{
    if (!g_pool)
        return;
    g_pool->clear();
    delete g_pool;
    g_pool = nullptr;
}

// An object may be added more than once; each entry is one release and needs its own reference.
void AutoreleasePool::addObject(Ref* object) { _objects.push_back(object); }

void AutoreleasePool::clear()
{
    // Releasing may autorelease more objects; those wait for the next drain.
    _clearing = true;
    std::vector<Ref*> releasing;
    // Swapped out first because a destructor may add to _objects, which could invalidate a walk
    // over it.
    releasing.swap(_objects);
    for (Ref* object : releasing)
        object->release();
    // The drained storage serves the next frame, so a steady frame allocates nothing here.
    releasing.clear();
    if (_objects.empty())
        _objects.swap(releasing);
    _clearing = false;
}

bool AutoreleasePool::contains(const Ref* object) const
{
    return std::find(_objects.begin(), _objects.end(), object) != _objects.end();
}

} // namespace engine
