/*
 * Checks the order in which a table of singletons is started and shut down, first with a small
 * local table and then with the engine's own. A table is written in shutdown order and start-up
 * walks it backwards, so what ends last is made first.
 */
#include "engine/base/SingletonList.h"
#include "engine/director/EngineSingletons.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

std::vector<std::string> g_calls;

// Taking the name as a template argument makes each instance a plain function that a table entry
// can hold. A string literal cannot be such an argument, hence the named arrays.
template <const char* name>
void record()
{
    g_calls.emplace_back(name);
}

constexpr char kUpA[] = "up a", kDownA[] = "down a", kDownB[] = "down b", kUpC[] = "up c", kDownC[] = "down c";

} // namespace

TEST(SingletonListTest, StartUpRunsFromTheLastEntryAndShutDownFromTheFirst)
{
    const engine::SingletonEntry list[] = {
        {"a", record<kUpA>, record<kDownA>},
        {"b", nullptr, record<kDownB>},  // made on first use
        {"c", record<kUpC>, record<kDownC>},
    };
    g_calls.clear();
    engine::startUpSingletons(list);
    // The entry without a start-up function is skipped.
    EXPECT_EQ(g_calls, (std::vector<std::string>{"up c", "up a"}));
    g_calls.clear();
    engine::shutDownSingletons(list);
    EXPECT_EQ(g_calls, (std::vector<std::string>{"down a", "down b", "down c"}));
}

TEST(SingletonListTest, TheEngineEndsWhatHoldsGLObjectsBeforeTheDirectorAndFilesLast)
{
    std::vector<std::string> names;
    for (const auto& entry : engine::engineSingletons())
        names.emplace_back(entry.name);
    const auto at = [&](const char* name) { return std::find(names.begin(), names.end(), name) - names.begin(); };
    EXPECT_LT(at("TextureCache"), at("Director"));
    EXPECT_LT(at("SpriteFrameCache"), at("TextureCache")) << "frames hold textures";
    EXPECT_LT(at("AnimationCache"), at("SpriteFrameCache")) << "animations hold frames";
    EXPECT_EQ(names.back(), "FileUtils");
}
