#pragma once
// The fuzz targets linked into the replay program, by name.

#include <cstddef>
#include <cstdint>
#include <vector>

struct FuzzTarget {
    const char* name;
    int (*entry)(const uint8_t* data, size_t size);
};

const std::vector<FuzzTarget>& fuzzTargets();
