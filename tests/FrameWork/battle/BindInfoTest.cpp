/*
 * Pins down the parameter blocks of BIND_INFO and the unpacking of a packed colour in
 * SColorIntSplit, mostly by tables of cases. A bind type fixes how many 32-bit fields are in use
 * and what they start with, and the file version can make the stored block shorter. Types without
 * a block have size 0 and read as zeros.
 */
#include "FrameWork/battle/BindInfo.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(BindInfo, BlockSizesByTypeAndVersion)
{
    struct Case {
        int type, version, size;
    };
    // Sizes are in bytes. Type 3 grows from 60 to 68 at version 11 and type 8 from 12 to 16 at
    // version 7, so both sides of each step are listed.
    const std::vector<Case> cases{
        {1, 14, 24}, {2, 14, 12}, {3, 14, 68}, {3, 11, 68}, {3, 10, 60}, {3, 1, 60},  {4, 14, 12},
        {5, 14, 4},  {6, 14, 20}, {7, 14, 12}, {8, 14, 16}, {8, 7, 16},   {8, 6, 12}, {8, 0, 12},
        {9, 14, 8},  {10, 1, 12}, {11, 3, 24}, {12, 14, 68}, {12, 10, 68}, {0, 14, 0}, {13, 14, 0},
        {-1, 14, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " version " << c.version);
        EXPECT_EQ(BIND_INFO::GetSizeByTypeVersion(c.type, c.version), c.size);
        // The member form must agree with the static one for the type it holds.
        EXPECT_EQ(BIND_INFO::CreateByType(c.type).GetSizeByTypeVersion(c.version), c.size);
    }
}

TEST(BindInfo, CreateByTypeHoldsTheDefaults)
{
    struct Case {
        int type;
        std::vector<int32_t> block;
    };
    const std::vector<Case> cases{
        {1, {601, 0, 0, 0, 0, 0}},
        {2, {5, 300, 0}},
        {3, {0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {4, {0, 300, 0}},
        {5, {0}},
        {6, {0, 0, 0, 0, 0}},
        {7, {0, 100, 0}},
        {8, {0, 0, 0, 0}},
        {9, {0, 0}},
        {10, {100, 100, -1}},
        {11, {0, 0, 1000, 0, 100, 0}},
        {12, {0, 0, 0, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type);
        const BIND_INFO bind = BIND_INFO::CreateByType(c.type);
        EXPECT_EQ(bind.type, c.type);
        // Each field takes four bytes: the 17 fields of type 3 make 68, its newest size.
        ASSERT_EQ(bind.GetNewestSize(), static_cast<int>(c.block.size() * 4));
        for (size_t i = 0; i < c.block.size(); ++i)
            EXPECT_EQ(bind.GetParam(static_cast<int>(i)), c.block[i]) << "field " << i;
        EXPECT_EQ(bind.GetParam(static_cast<int>(c.block.size())), 0);
    }
    const BIND_INFO none = BIND_INFO::CreateByType(13);
    // An unknown type number is kept, although the block is empty.
    EXPECT_EQ(none.type, 13);
    EXPECT_EQ(none.GetNewestSize(), 0);
    EXPECT_EQ(none.GetParam(0), 0);
}

TEST(BindInfo, SetParamStaysInsideTheTypesBlock)
{
    BIND_INFO bind = BIND_INFO::CreateByType(9);
    bind.SetParam(1, 1);
    // Type 9 uses two fields, so index 2 lies just outside its block and the write is dropped.
    bind.SetParam(2, 77);
    bind.SetParam(-1, 77);
    EXPECT_EQ(bind.GetParam(1), 1);
    // Reads the array directly, since GetParam() answers 0 outside the block and would hide a
    // stray write.
    EXPECT_EQ(bind.params[2], 0);
}

TEST(BindInfo, CopyIsIndependent)
{
    BIND_INFO source = BIND_INFO::CreateByType(3);
    // Index 16 is the last field of type 3, so a copy that stops short would be noticed.
    source.SetParam(16, 9);
    BIND_INFO copy;
    copy.Copy(source);
    source.SetParam(16, 1);
    EXPECT_EQ(copy.type, 3);
    EXPECT_EQ(copy.GetParam(16), 9);
}

TEST(SColorIntSplit, SplitsByMode)
{
    struct Case {
        uint32_t packed;
        int mode, a, b, c; // rgb for mode 1, hsl for mode 2
    };
    // The top four bits are the mode. Mode 1 holds three bytes of colour; mode 2 holds 12 bits of
    // hue and 8 each of saturation and lightness, shifted down by 180, 100 and 100. In 0x20B44640
    // the parts are 0x0B4 = 180, 0x46 = 70 and 0x40 = 64.
    const std::vector<Case> cases{
        {0x10FF8001u, 1, 255, 128, 1},
        {0x1000000Au, 1, 0, 0, 10},
        {0x20B44640u, 2, 0, -30, -36},   // hue 180 - 180, saturation 70 - 100, lightness 64 - 100
        {0x2FFFFFFFu, 2, 4095 - 180, 155, 155},
        {0x20FFFFFFu, 2, 255 - 180, 155, 155},
        {0x20000000u, 2, -180, -100, -100},
        {0x00FF00FFu, 0, 0, 0, 0},
        {0x30FFFFFFu, 0, 0, 0, 0},
        {0xF0FFFFFFu, 0, 0, 0, 0}, // the mode nibble is unsigned: 15, not -1
        {0u, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.packed);
        const SColorIntSplit color(static_cast<int32_t>(c.packed));
        EXPECT_EQ(color.mode, c.mode);
        if (c.mode == 2) {
            EXPECT_EQ(color.hue, c.a);
            EXPECT_EQ(color.saturation, c.b);
            EXPECT_EQ(color.lightness, c.c);
        } else {
            // Modes other than 1 and 2 are reported as 0 and leave the colour black, whatever the
            // lower bits hold.
            EXPECT_EQ(color.red, c.a);
            EXPECT_EQ(color.green, c.b);
            EXPECT_EQ(color.blue, c.c);
        }
    }
}

} // namespace
