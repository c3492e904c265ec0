#pragma once
// Intrusive reference counting for every engine object, with a per-frame autorelease pool.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace engine {

class Ref {
public:
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    virtual ~Ref();

    void retain();
    // Drops one reference; the object is deleted when none is left.
    void release();
    // Hands one reference to the current autorelease pool, released when the pool drains.
    Ref* autorelease();
    unsigned getReferenceCount() const { return _referenceCount; }

    // Objects handed to the script VM are tracked: the hook is told when one is destroyed, so a
    // script can never reach a dangling pointer.
    using DestroyHook = void (*)(Ref*);
    static void setTrackedDestroyHook(DestroyHook hook);
    void markScriptTracked() { _scriptTracked = true; }
    bool isScriptTracked() const { return _scriptTracked; }

    // A process-unique number that names the object in log lines.
    uint32_t getID() const { return _ID; }

    // Per-type live-object statistics: an object tagged with a type (1 to kObjectTypeCount - 1)
    // is counted under it until it is destroyed or tagged again; 0 is untagged.
    static constexpr int kObjectTypeCount = 32;
    void setObjectType(int type);
    int getObjectType() const { return _objectType; }
    static size_t liveObjectCount(int type);

protected:
    Ref();

private:
    unsigned _referenceCount = 1;
    bool _scriptTracked = false;
    int _objectType = 0;
    uint32_t _ID;
};

// Holds autoreleased objects until the director drains it once per frame.
class AutoreleasePool {
public:
    static AutoreleasePool& getInstance();
    // Deletes the process-wide pool after draining it (last step of the application's shut-down).
    static void destroyInstance();

    void addObject(Ref* object);
    void clear();
    bool contains(const Ref* object) const;
    size_t size() const { return _objects.size(); }

private:
    std::vector<Ref*> _objects;
    bool _clearing = false;
};

// Retains in construction, releases in destruction; for engine objects held by C++ code.
template <typename T>
class RefPtr {
public:
    RefPtr() = default;
    RefPtr(T* p) : _p(p) { if (_p) _p->retain(); }
    RefPtr(const RefPtr& o) : RefPtr(o._p) {}
    RefPtr(RefPtr&& o) noexcept : _p(o._p) { o._p = nullptr; }
    ~RefPtr() { if (_p) _p->release(); }
    RefPtr& operator=(RefPtr o) noexcept { std::swap(_p, o._p); return *this; }
    T* get() const { return _p; }
    T* operator->() const { return _p; }
    T& operator*() const { return *_p; }
    explicit operator bool() const { return _p != nullptr; }
    bool operator==(const RefPtr& o) const { return _p == o._p; }
    void reset() { *this = RefPtr(); }

private:
    T* _p = nullptr;
};

} // namespace engine
