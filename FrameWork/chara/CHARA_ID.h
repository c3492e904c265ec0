#pragma once
// A character's identity: its type and index; the key every character table and grid cell uses.

#include <cstdint>

struct CHARA_ID {
    // The player's own character and the screen-space dummy.
    static constexpr int32_t kRoleType = 15;
    static constexpr int32_t kDummyType = 14;

    int32_t type = -1;
    alignas(8) int64_t index = -1;

    constexpr CHARA_ID() = default;
    constexpr CHARA_ID(int32_t t, int64_t i) : type(t), index(i) {}

    constexpr bool operator<(const CHARA_ID& o) const { return type != o.type ? type < o.type : index < o.index; }
    constexpr bool operator==(const CHARA_ID& o) const = default;
};
static_assert(sizeof(CHARA_ID) == 16, "CHARA_ID is a 32-bit type and an 8-byte aligned 64-bit index");
