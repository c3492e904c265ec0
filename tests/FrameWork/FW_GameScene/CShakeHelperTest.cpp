#include "FrameWork/FW_GameScene/CShakeHelper.h"

#include "FrameWork/FW_GameScene/Noise1.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

namespace {

struct Frame {
    bool shaking;
    int dx, dy;
};

std::vector<Frame> run(CShakeHelper& shake, float dt, int frames)
{
    std::vector<Frame> out;
    for (int i = 0; i < frames; ++i) {
        Frame f{false, 99, 99};
        f.shaking = shake.GetShakeVector(dt, f.dx, f.dy);
        out.push_back(f);
    }
    return out;
}

// Reference values of the hash, worked out apart from the code in 32-bit arithmetic.
TEST(Noise1, KnownValuesAndRange)
{
    EXPECT_FLOAT_EQ(Noise1(0), float(1.0 - 1376312589.0 / 1073741824.0));
    EXPECT_FLOAT_EQ(Noise1(1), float(1.0 - 1316808037.0 / 1073741824.0));
    for (unsigned x : {2u, 200u, 231u, 262u, 65535u, 4294967295u}) {
        EXPECT_GT(Noise1(x), -1.0f) << x;
        EXPECT_LE(Noise1(x), 1.0f) << x;
        EXPECT_EQ(Noise1(x), Noise1(x));
    }
}

// Raised to the shortest and weakest shake: 0.1 long with amplitude 2, fading linearly.
TEST(CShakeHelper, AJitterFadesOut)
{
    srand48(7);
    CShakeHelper shake;
    shake.StartShake(0.05f, 1, 0);
    EXPECT_TRUE(shake.IsInShake());
    EXPECT_FLOAT_EQ(shake.GetShakeTime(), 0.1f);
    const std::vector<Frame> frames = run(shake, 0.03125f, 5);
    const float n = Noise1(231); // the frame time 31.25 ms + 200
    const int strengths[] = {2, 1, 0};
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(frames[size_t(i)].shaking);
        EXPECT_EQ(std::abs(frames[size_t(i)].dx), strengths[i]) << i;
    }
    EXPECT_EQ(frames[0].dy, int(n * 2));
    // The frame that uses up the time shows no offset; the next ends the shake untouched.
    EXPECT_TRUE(frames[3].shaking);
    EXPECT_EQ(frames[3].dx, 0);
    EXPECT_EQ(frames[3].dy, 0);
    EXPECT_FALSE(frames[4].shaking);
    EXPECT_EQ(frames[4].dx, 99);
    EXPECT_FALSE(shake.IsInShake());
    EXPECT_EQ(shake.GetShakeTime(), 0);
}

// Four swings in one time unit: x turns every quarter, each swing rising then falling.
TEST(CShakeHelper, SwingsAlternateAndRiseThenFall)
{
    CShakeHelper shake;
    shake.StartShake(1, 10, 4);
    const std::vector<Frame> frames = run(shake, 0.0625f, 17);
    const int swing[] = {0, 2, 10, 5};
    const int first = frames[1].dx > 0 ? 1 : -1;
    for (int i = 0; i < 15; ++i) {
        const int sign = (i / 4) % 2 == 0 ? first : -first;
        EXPECT_EQ(frames[size_t(i)].dx, sign * swing[i % 4]) << i;
    }
    // y starts at half the amplitude's strength and turns with every swing after the first.
    const float y = Noise1(262) >= 0 ? 0.5f : -0.5f;
    EXPECT_EQ(frames[2].dy, int(1.0f * y * 10));
    EXPECT_EQ(frames[6].dy, int(-1.0f * y * 10));
    EXPECT_EQ(frames[10].dy, int(1.0f * y * 10));
    EXPECT_TRUE(frames[15].shaking);
    EXPECT_EQ(frames[15].dx, 0);
    EXPECT_FALSE(frames[16].shaking);
}

TEST(CShakeHelper, ARestartReplacesTheShake)
{
    CShakeHelper shake;
    shake.StartShake(0.25f, 4, 0);
    run(shake, 0.125f, 3);
    EXPECT_FALSE(shake.IsInShake());
    shake.StartShake(0.5f, 30, 1);
    EXPECT_TRUE(shake.IsInShake());
    EXPECT_FLOAT_EQ(shake.GetShakeTime(), 0.5f);
    const std::vector<Frame> frames = run(shake, 0.125f, 3);
    EXPECT_EQ(std::abs(frames[0].dx), 0);
    EXPECT_EQ(std::abs(frames[1].dx), 7); // p = 0.25: (2p)^2 = 0.25 of 30
    EXPECT_EQ(std::abs(frames[2].dx), 30);
}

} // namespace
