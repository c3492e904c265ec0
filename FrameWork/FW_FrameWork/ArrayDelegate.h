#pragma once
// An array of engine objects for the scripts; the array retains what it holds. The script's
// `release` deletes the wrapper, which releases the objects.

#include "engine/base/Ref.h"

#include <vector>

class ArrayDelegate {
public:
    void addObject(engine::Ref* object);
    int count() const { return static_cast<int>(_array.size()); }
    // 0-based; null (logged) outside 0 to count-1.
    engine::Ref* objectAtIndex(int index) const;

private:
    std::vector<engine::RefPtr<engine::Ref>> _array;
};
