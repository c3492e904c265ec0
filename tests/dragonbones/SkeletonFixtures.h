#pragma once
// The skeleton fixtures of the repository and small hand-made skeletons for the runtime's tests.

#include "dragonbones/DataReader.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace skeletontest {

// "<fixtures>/dragonbones/<name>/<name><suffix>", e.g. suffix "_ske.json".
inline std::string fixturePath(const std::string& name, const std::string& suffix)
{
    return (testsupport::fixturesDir() / "dragonbones" / name / (name + suffix)).string();
}

inline std::shared_ptr<dragonbones::SkeletonData> readFixture(const std::string& name)
{
    std::string error;
    auto data = dragonbones::readSkeleton(testsupport::readWholeFile(fixturePath(name, "_ske.json")),
                                          dragonbones::FileKind::Json, error);
    EXPECT_TRUE(data) << name << ": " << error;
    return data;
}

inline std::shared_ptr<dragonbones::SkeletonData> readJson(const std::string& text)
{
    std::string error;
    auto data = dragonbones::readSkeleton(text, dragonbones::FileKind::Json, error);
    EXPECT_TRUE(data) << error;
    return data;
}

} // namespace skeletontest
