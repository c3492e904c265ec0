/*
 * Describes the parameter block of each bind type in one constant table and answers size, default
 * and access questions from it. Block sizes depend on the file version for two types; parameter
 * access goes by the newest layout.
 */
#include "FrameWork/battle/BindInfo.h"

namespace {

constexpr BindTypeLayout kEffectLayout(const char* name)
{
    // Shared by types 3 and 12. The fourth default sets scale to 100, and 11 is the index of
    // "color" in the field list.
    return {name,
            17,
            {"effectId", "fps", "playMode", "scale", "rotation", "zType", "offsetDist", "offsetAngle", "posType",
             "rotateMode", "blendMode", "color", "kept1", "kept2", "kept3", "firstFrame", "lastFrame"},
            {0, 0, 0, 100},
            11};
}

// Indexed by type; entry 0 is unused.
constexpr std::array<BindTypeLayout, BIND_INFO::kLastType + 1> kLayouts{{
    {"none", 0, {}, {}},
    {"action", 6, {"action", "fps", "playMode", "startFrame", "rangeFirst", "rangeLast"}, {601}},
    {"cameraShake", 3, {"amplitude", "duration", "swings"}, {5, 300}},
    kEffectLayout("effect"),
    {"displacement", 3, {"share", "duration", "hopHeight"}, {0, 300}},
    {"reserved5", 1, {"kept"}, {}},
    {"reserved6", 5, {"kept1", "kept2", "kept3", "kept4", "kept5"}, {}},
    {"cameraZoom", 3, {"kept", "zoom", "duration"}, {0, 100}},
    {"effectFade", 4, {"fadeIn", "alpha", "duration", "step"}, {}},
    {"sound", 2, {"soundId", "loop"}, {}},
    {"timeScale", 3, {"speed", "duration", "kept"}, {100, 100, -1}},
    {"scriptShow", 6, {"param1", "param2", "param3", "param4", "param5", "param6"}, {0, 0, 1000, 0, 100, 0}},
    kEffectLayout("advEffect"),
}};

// These two numbers must match the entries' positions in kLayouts.
constexpr int kSimpleEffectType = 3;
constexpr int kEffectFadeType = 8;

} // namespace

SColorIntSplit::SColorIntSplit(int32_t packed)
{
    // Unsigned, so the shift by 28 brings in zeros and a negative value cannot give a negative
    // mode.
    const uint32_t bits = static_cast<uint32_t>(packed);
    const int packedMode = static_cast<int>(bits >> 28);
    if (packedMode == 1) {
        mode = 1;
        // For example 0x10FF8000 gives mode 1 with red 255, green 128 and blue 0.
        red = (bits >> 16) & 0xFF;
        green = (bits >> 8) & 0xFF;
        blue = bits & 0xFF;
    } else if (packedMode == 2) {
        mode = 2;
        // The parts are stored with an offset to stay non-negative: 0x20B46464 holds 180, 100 and
        // 100, which become 0, 0 and 0.
        hue = static_cast<int>((bits >> 16) & 0xFFF) - 180;
        saturation = static_cast<int>((bits >> 8) & 0xFF) - 100;
        lightness = static_cast<int>(bits & 0xFF) - 100;
    }
}

const BindTypeLayout* BIND_INFO::Layout(int type) { return IsValidType(type) ? &kLayouts[type] : nullptr; }

BIND_INFO BIND_INFO::CreateByType(int type)
{
    BIND_INFO bind;
    bind.type = type;
    // An invalid type is still stored, but its parameters stay 0.
    if (const BindTypeLayout* layout = Layout(type))
        bind.params = layout->defaults;
    return bind;
}

int BIND_INFO::GetSizeByTypeVersion(int type, int version)
{
    const BindTypeLayout* layout = Layout(type);
    if (!layout)
        return 0;
    // The frame range of simple effects came with version 11, the step number of fades with 7.
    if (type == kSimpleEffectType && version <= 10)
        return 60;
    // Three fields of 4 bytes, against four from version 7 on.
    if (type == kEffectFadeType && version <= 6)
        return 12;
    return layout->fieldCount * 4;
}

int BIND_INFO::GetNewestSize() const
{
    const BindTypeLayout* layout = Layout(type);
    return layout ? layout->fieldCount * 4 : 0;
}

// The limit is the type's own block, not the array: a cameraShake has 12 bytes, so index 2 is read
// and index 3 gives 0.
int32_t BIND_INFO::GetParam(int i) const { return i >= 0 && i * 4 < GetNewestSize() ? params[i] : 0; }

void BIND_INFO::SetParam(int i, int32_t value)
{
    // Writes outside the block are dropped, which keeps the unused tail at 0.
    if (i >= 0 && i * 4 < GetNewestSize())
        params[i] = value;
}
