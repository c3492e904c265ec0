#pragma once
// One bound action of a skill: a type (1-12) and its block of int32 parameters, with the block
// layouts of every type and the packed colour some of them carry.

#include <array>
#include <cstdint>

// A packed colour value split into its parts: the top four bits give the mode.
struct SColorIntSplit {
    int mode = 0; // 0 no colour, 1 red/green/blue, 2 hue/saturation/lightness
    int red = 0, green = 0, blue = 0;
    int hue = 0, saturation = 0, lightness = 0;

    explicit SColorIntSplit(int32_t packed);
};

// The parameter block of one bind type, newest version.
struct BindTypeLayout {
    static constexpr int kMaxFields = 17;

    const char* name;   // the type's name in the data tool's JSON form
    int fieldCount;     // int32 fields; the block is fieldCount x 4 bytes
    std::array<const char*, kMaxFields> fields;
    std::array<int32_t, kMaxFields> defaults;
    int colorField = -1; // the field holding a packed colour, -1 = none
};

struct BIND_INFO {
    static constexpr int kFirstType = 1;
    static constexpr int kLastType = 12;
    static constexpr int kMaxBlockSize = BindTypeLayout::kMaxFields * 4;

    int32_t type = 0;
    // The block; only the first GetNewestSize() bytes belong to the type, the rest stays 0.
    std::array<int32_t, BindTypeLayout::kMaxFields> params{};

    static bool IsValidType(int type) { return type >= kFirstType && type <= kLastType; }
    // The layout of a type, null outside 1-12.
    static const BindTypeLayout* Layout(int type);
    // A bind of that type holding the type's defaults; a type outside 1-12 has no block.
    static BIND_INFO CreateByType(int type);
    // The block size a file of that version stores for the type (0 outside 1-12).
    static int GetSizeByTypeVersion(int type, int version);

    int GetSizeByTypeVersion(int version) const { return GetSizeByTypeVersion(type, version); }
    int GetNewestSize() const;
    void Copy(const BIND_INFO& other) { *this = other; }
    // Parameter i of the block (int32 fields from offset 0), 0 outside the block.
    int32_t GetParam(int i) const;
    void SetParam(int i, int32_t value);
};
