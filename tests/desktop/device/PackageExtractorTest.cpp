/*
 * Runs desktop::extractPackageFiles() on folder and zip packages built in a temporary directory,
 * then compares the returned ok, extracted and rejected values with the files found on disk. The
 * fixture supplies that directory and the target path, and filesBelow() turns a folder into a
 * sorted set of relative paths, so one comparison catches missing and surplus files alike. Log
 * messages are checked through a capture created before the calls it covers.
 */
#include "platform/desktop/host/device/PackageExtractor.h"

#include "PackageFixtures.h"
#include "engine/base/Log.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace fs = std::filesystem;

namespace {

// i * 131 alone repeats after 256 bytes, so i / 977 shifts it: byte 0 is 0 but byte 1024 is 1.
// Neighbouring blocks therefore differ, and a chunk written to the wrong place shows up in the
// comparison.
std::string bigBytes()
{
    std::string bytes(600 * 1024, '\0'); // more than one copy chunk
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(i * 131 + i / 977);
    return bytes;
}

// Every file below the folder, by its path relative to it.
std::set<std::string> filesBelow(const fs::path& folder)
{
    // Directory iteration has no fixed order, so a set is needed for a stable comparison. The
    // iterator throws if the folder does not exist.
    std::set<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            files.insert(fs::relative(entry.path(), folder).generic_string());
    return files;
}

class PackageExtractorTest : public testing::Test {
protected:
    testsupport::TempDir dir;
    fs::path storage() const { return dir.file("storage"); }
};

TEST_F(PackageExtractorTest, FolderPackageCopiesThePrefixedFilesWithTheirPaths)
{
    const std::string big = bigBytes();
    dir.write("package/assets/pack_assets_001.bin", big);
    dir.write("package/assets/sub/pack_subpack.bin", "sub");
    dir.write("package/pack_top.bin", "top");
    dir.write("package/assets/script/launcher.lua", "print(1)");
    // Contains "pack_" but not at the start of the file name, so a substring match would wrongly
    // give four files.
    dir.write("package/assets/unpack_me.bin", "no");
    dir.write("storage/assets/pack_assets_001.bin", "old version, replaced");

    const auto result = desktop::extractPackageFiles(dir.file("package").string(), storage().string(), "pack_");
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.extracted, 3);
    EXPECT_EQ(filesBelow(storage()), (std::set<std::string>{"assets/pack_assets_001.bin",
                                                            "assets/sub/pack_subpack.bin", "pack_top.bin"}));
    EXPECT_EQ(testsupport::readWholeFile(storage() / "assets/pack_assets_001.bin"), big);
    EXPECT_EQ(testsupport::readWholeFile(storage() / "assets/sub/pack_subpack.bin"), "sub");
}

TEST_F(PackageExtractorTest, ZipPackageExtractsAndNeverWritesOutsideTheFolder)
{
    const std::string big = bigBytes();
    const std::string zip = dir.file("game.zip").string();
    // Lies inside the temporary directory, yet outside storage, where the test can look for it
    // afterwards.
    const std::string absolute = dir.file("elsewhere/pack_absolute.bin").string();
    ASSERT_TRUE(packagefixtures::writeZip(zip, {
        {"assets/", ""},
        {"assets/pack_assets_001.bin", big},
        {"assets/pack_taglist.bin", "tags"},
        {"assets/data/skill_info_new.bin", "not selected"},
        {"assets/pack_dir/", ""},
        {"../pack_escape.bin", "evil"},
        {"assets/../../pack_up.bin", "evil"},
        {absolute, "evil"},
        {"assets\\..\\..\\pack_back.bin", "evil"},
    }));

    engine::LogCapture capture;
    const auto result = desktop::extractPackageFiles(zip, storage().string(), "pack_");
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.extracted, 2);
    // The two climbing paths, the absolute one and the backslash one. Backslashes have to count as
    // separators for the last to be caught, and rejections leave ok true.
    EXPECT_EQ(result.rejected, 4);
    EXPECT_EQ(filesBelow(storage()), (std::set<std::string>{"assets/pack_assets_001.bin", "assets/pack_taglist.bin"}));
    EXPECT_EQ(testsupport::readWholeFile(storage() / "assets/pack_assets_001.bin"), big);
    // One level above storage is the temporary directory itself, so an escaped file would appear
    // under its bare name.
    EXPECT_EQ(filesBelow(dir.path()).count("pack_escape.bin"), 0u);
    EXPECT_EQ(filesBelow(dir.path()).count("pack_up.bin"), 0u);
    EXPECT_FALSE(fs::exists(absolute));
    EXPECT_TRUE(capture.contains("package entry ../pack_escape.bin would leave the target folder"));
    EXPECT_EQ(capture.count("would leave the target folder"), 4u);
}

TEST_F(PackageExtractorTest, UnreadablePackageOrUnwritableFolderFails)
{
    engine::LogCapture capture;
    EXPECT_FALSE(desktop::extractPackageFiles(dir.file("none.zip").string(), storage().string(), "pack_").ok);
    dir.write("not-a-zip.zip", "plain text");
    EXPECT_FALSE(desktop::extractPackageFiles(dir.file("not-a-zip.zip").string(), storage().string(), "pack_").ok);

    dir.write("package/pack_a.bin", "a");
    // A regular file cannot hold children, so creating the target below it must fail.
    dir.write("blocker", "a file where the folder should be");
    EXPECT_FALSE(desktop::extractPackageFiles(dir.file("package").string(), dir.file("blocker").string(), "pack_").ok);
    EXPECT_TRUE(capture.contains("cannot open the package"));
}

TEST_F(PackageExtractorTest, CancelStopsWithoutLeavingPartialFiles)
{
    dir.write("package/pack_a.bin", bigBytes());
    // Set before the call, so the outcome does not depend on thread timing.
    const std::atomic<bool> cancel{true};
    const auto result = desktop::extractPackageFiles(dir.file("package").string(), storage().string(), "pack_", &cancel);
    EXPECT_FALSE(result.ok);
    // The existence test comes first because filesBelow() throws on a missing folder.
    EXPECT_TRUE(!fs::exists(storage()) || filesBelow(storage()).empty());
}

} // namespace
