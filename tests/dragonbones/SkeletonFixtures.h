/*
 * Turns fixture files or inline JSON into skeleton data, and skeleton data into armatures that can
 * run without a texture. The readers report a failure through EXPECT and still return the null
 * result, so the calling test goes on and must check the pointer itself. buildFixtureArmature
 * joins the steps: it reads the skeleton and the atlas of one fixture and hands both to
 * buildArmature.
 */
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
    // ASSERT would not compile here, because it returns without a value.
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

#include "dragonbones/Armature.h"

namespace skeletontest {

// An armature whose regions come from an atlas description without a texture: everything but
// the drawing works.
inline std::unique_ptr<dragonbones::Armature> buildArmature(std::shared_ptr<dragonbones::SkeletonData> data,
                                                            const std::string& armature,
                                                            std::shared_ptr<dragonbones::TextureAtlas> atlas = nullptr)
{
    // The reader has already reported the failure, so this only avoids calling findArmature on
    // null.
    if (!data)
        return nullptr;
    return dragonbones::Armature::build(data, data->findArmature(armature),
                                        [atlas](const std::string& path, std::shared_ptr<dragonbones::TextureAtlas>& out,
                                                const dragonbones::TextureRegion*& region) {
                                            // Without an atlas, each lookup is a miss: region is
                                            // null and the callback returns false. The lambda
                                            // holds its own shared pointer, so the atlas outlives
                                            // the caller's copy for as long as the callback
                                            // exists.
                                            region = atlas ? atlas->data().findRegion(path) : nullptr;
                                            out = atlas;
                                            return region != nullptr;
                                        });
}

inline std::shared_ptr<dragonbones::TextureAtlas> fixtureAtlasWithoutTexture(const std::string& name)
{
    std::string error;
    auto data = dragonbones::readTextureAtlas(testsupport::readWholeFile(fixturePath(name, "_tex.json")),
                                              dragonbones::FileKind::Json, error);
    EXPECT_TRUE(data) << error;
    // A failed read gives null, which buildArmature accepts as having no atlas.
    return data ? std::make_shared<dragonbones::TextureAtlas>(std::move(*data), "", nullptr) : nullptr;
}

inline std::unique_ptr<dragonbones::Armature> buildFixtureArmature(const std::string& name, const std::string& armature)
{
    return buildArmature(readFixture(name), armature, fixtureAtlasWithoutTexture(name));
}

} // namespace skeletontest
