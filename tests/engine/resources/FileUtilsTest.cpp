/*
 * Checks how file names turn into full paths and how reads, writes, packages and pack hooks build
 * on that lookup. The tests share one FileUtils instance, whose search paths, package, hooks and
 * remembered lookups outlive a test body, so the fixture resets it afterwards. Each test works in
 * its own temporary folder: it usually puts files on disk, then configures the instance, then
 * compares paths, bytes or log lines. The package checks run twice from the same entries, over a
 * folder and over a zip, so both kinds must give the same answers.
 */
#include "ResourceFixtures.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>

using engine::FileUtils;
using resfixtures::asString;

namespace {

class FileUtilsTest : public ::testing::Test {
protected:
    // Without this reset, search paths or hooks set by one test would still be in force for the
    // next one.
    void TearDown() override { resfixtures::resetResourceSingletons(); }
    // Fetched anew for each test, since gtest builds a new fixture object every time; a reference
    // kept across resets could outlive its instance.
    FileUtils& files = FileUtils::getInstance();
    // dir.str() ends in a slash, so the tests append names to it directly; write() returns the
    // full path of the file it made.
    testsupport::TempDir dir;
};

} // namespace

TEST_F(FileUtilsTest, SearchPathsAreTriedInOrderAndTheFirstHitWins)
{
    dir.write("first/shared.txt", "first");
    dir.write("second/shared.txt", "second");
    dir.write("second/only-second.txt", "only");
    const std::string first = dir.str() + "first";
    const std::string second = dir.str() + "second";
    files.setSearchPaths({first, second});
    // The folders were given without a closing slash and come back with one, so a name can be
    // joined on directly.
    EXPECT_EQ(files.getSearchPaths(), (std::vector<std::string>{first + "/", second + "/"}));

    EXPECT_EQ(files.fullPathForFilename("shared.txt"), first + "/shared.txt");
    // A miss in the first folder must not end the search; this file exists only in the second.
    EXPECT_EQ(files.fullPathForFilename("only-second.txt"), second + "/only-second.txt");
    // A miss gives an empty path, not the name handed back, so callers can test for empty().
    EXPECT_EQ(files.fullPathForFilename("missing.txt"), "");
    EXPECT_FALSE(files.isFileExist("missing.txt"));

    // Passing true moves the path to the front, even though it is already in the list. The earlier
    // lookup found first/shared.txt, so this also needs the remembered answer to be dropped when
    // the order changes.
    files.addSearchPath(second, true);
    EXPECT_EQ(asString(files.getDataFromFile("shared.txt")), "second");
    files.addSearchPath(first, true);
    EXPECT_EQ(files.getStringFromFile("shared.txt"), "first");
}

TEST_F(FileUtilsTest, AbsolutePathsAreReturnedAsTheyAre)
{
    const std::string file = dir.write("a.txt", "x");
    EXPECT_EQ(files.fullPathForFilename(file), file);
    // An absolute path comes back even when nothing is there, so a non-empty result does not prove
    // that the file exists; isFileExist has to be asked.
    EXPECT_EQ(files.fullPathForFilename(dir.str() + "nothing"), dir.str() + "nothing");
    EXPECT_TRUE(files.isFileExist(file));
    EXPECT_FALSE(files.isFileExist(dir.str() + "nothing"));
    EXPECT_FALSE(files.isFileExist(""));
}

TEST_F(FileUtilsTest, LookupsAreRememberedUntilPurged)
{
    dir.write("package/img.png", "old");
    ASSERT_TRUE(files.setPackagePath(dir.str() + "package"));
    // The update folder does not exist yet, so the lookup misses there and goes on to the package
    // root, which is searched without being listed.
    files.setSearchPaths({dir.str() + "update"});
    EXPECT_EQ(files.getStringFromFile("img.png"), "old");

    // An update lands in an earlier search path: the remembered answer holds until purged.
    dir.write("update/img.png", "new");
    EXPECT_EQ(files.getStringFromFile("img.png"), "old");
    // This forgets resolved names but keeps the search paths, so the next lookup walks them again
    // and reaches update/ before the package.
    files.purgeCachedEntries();
    EXPECT_EQ(files.getStringFromFile("img.png"), "new");
}

// The same package served from a folder and from a zip archive.
class PackageTest : public FileUtilsTest, public ::testing::WithParamInterface<bool> {
protected:
    // A failed ASSERT here makes gtest skip the test body, so the tests never run on a
    // half-prepared package.
    void SetUp() override
    {
        // The explicit length 3 keeps the zero byte and the B behind it; built from the bare
        // literal, the string would end after A.
        const std::map<std::string, std::string> entries = {
            {"assets/data/a.bin", std::string("A\0B", 3)},
            {"assets/chara/hero.plist", "hero"},
            {"root.txt", "root"},
        };
        if (GetParam()) {
            ASSERT_TRUE(resfixtures::writeZip(dir.str() + "package.zip", entries));
            ASSERT_TRUE(files.setPackagePath(dir.str() + "package.zip"));
            EXPECT_TRUE(files.isPackageArchive());
        } else {
            for (const auto& [name, bytes] : entries)
                dir.write("package/" + name, bytes);
            ASSERT_TRUE(files.setPackagePath(dir.str() + "package"));
            EXPECT_FALSE(files.isPackageArchive());
        }
    }
};

TEST_P(PackageTest, FindsAndReadsFilesThroughRelativeSearchPaths)
{
    // Relative search paths count from the package root, with or without a closing slash:
    // data/a.bin is found as assets/data/a.bin.
    files.setSearchPaths({"assets/", "assets/chara"});
    EXPECT_EQ(files.getDataFromFile("data/a.bin"), (engine::Data{'A', 0, 'B'}));
    EXPECT_EQ(files.getStringFromFile("hero.plist"), "hero");
    // Neither search path holds root.txt; it is found because the package root itself is also
    // tried.
    EXPECT_EQ(files.getStringFromFile("root.txt"), "root");
    // Reading as text must not stop at the zero byte, so the size is 3 and not 1.
    EXPECT_EQ(files.getStringFromFile("assets/data/a.bin").size(), 3u);
    EXPECT_TRUE(files.isFileExist("data/a.bin"));
    EXPECT_FALSE(files.isFileExist("data/b.bin"));
    EXPECT_TRUE(files.isDirectoryExist("data"));
    EXPECT_TRUE(files.isDirectoryExist("assets/chara/"));
    EXPECT_FALSE(files.isDirectoryExist("sound"));

    // The form of a full path may differ between folder and zip, so the test only asks that it is
    // not empty and can be read back.
    const std::string full = files.fullPathForFilename("data/a.bin");
    ASSERT_FALSE(full.empty());
    EXPECT_EQ(files.getDataFromFile(full).size(), 3u);
}

TEST_P(PackageTest, ConcurrentReadersAllSeeWholeFiles)
{
    // Set before the threads start, so they only read while running at the same time.
    files.setSearchPaths({"assets/"});
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t)
        readers.emplace_back([&] {
            // Odd rounds expect 3 bytes and even rounds 4, so a cut read or one mixed up with the
            // other file counts as wrong.
            for (int i = 0; i < 200; ++i)
                if (files.getStringFromFile(i % 2 ? "data/a.bin" : "chara/hero.plist") !=
                    (i % 2 ? std::string("A\0B", 3) : std::string("hero")))
                    ++wrong;
        });
    // The threads use locals of this test by reference, so they must be joined before the count is
    // read and the locals go away.
    for (auto& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

// Bool() yields false and true; the lambda turns them into readable test name endings, which gtest
// requires to be unique.
INSTANTIATE_TEST_SUITE_P(FolderAndZip, PackageTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Zip" : "Folder"; });

TEST_F(FileUtilsTest, ABrokenPackageIsRefusedWithOneLogLine)
{
    // The text starts like a zip entry, so a look at the first bytes alone would accept it.
    const std::string notZip = dir.write("package.zip", "PK\3\4 but nothing more");
    engine::LogCapture capture;
    EXPECT_FALSE(files.setPackagePath(notZip));
    EXPECT_FALSE(files.setPackagePath(dir.str() + "absent"));
    EXPECT_EQ(capture.lines().size(), 2u);
    // A refused package must not be stored, so the path stays empty after both attempts.
    EXPECT_EQ(files.getPackagePath(), "");
}

namespace {

// One lookup: the name asked for, the cleaned name the hook should receive, what the hook replies
// and the path that must result. A reply counts as a pack key only when it starts with #.
struct HookCase {
    const char* name;
    const char* expectedAsked;  // null: the hook must not be asked
    const char* hookAnswer;
    const char* expectedPath;   // "@" stands for the folder of the test files
};

} // namespace

TEST_F(FileUtilsTest, FullPathLookupAsksThePackHookByTheRules)
{
    dir.write("files/cc_x.png", "c");
    dir.write("files/a/b/c.png", "abc");
    dir.write("files/x/__firePngData", "f");
    files.setSearchPaths({dir.str() + "files"});
    const std::string root = dir.str() + "files/";

    // Backslashes become slashes and repeated slashes shrink to one before the hook is asked, so
    // a\b//c.png arrives as a/b/c.png. An empty or keyless reply falls back to the files on disk.
    // The same name appears with different replies, so an earlier answer must not survive new
    // hooks.
    const HookCase cases[] = {
        {"", nullptr, "#never", ""},
        {"cc_x.png", nullptr, "#never", "@cc_x.png"},
        {"x/__firePngData", nullptr, "#never", "@x/__firePngData"},
        {"a\\b//c.png", "a/b/c.png", "#a/b/c.png", "#a/b/c.png"},
        {"a\\b//c.png", "a/b/c.png", "", "@a/b/c.png"},
        {"a\\\\b///c.png", "a/b/c.png", "not-a-key", "@a/b/c.png"},
        {"missing.png", "missing.png", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> asked;
        // The hook refers to this round's asked and c, so each round installs its own before
        // looking anything up. The read hook stays empty, as nothing is read here.
        files.setPackHooks({[&](const std::string& name) {
                                asked.push_back(name);
                                return std::string(c.hookAnswer);
                            },
                            {}});
        std::string expected = c.expectedPath;
        if (!expected.empty() && expected[0] == '@')
            expected = root + expected.substr(1);
        EXPECT_EQ(files.fullPathForFilename(c.name), expected);
        // Comparing the whole list also proves that the hook was asked exactly once.
        if (c.expectedAsked)
            EXPECT_EQ(asked, std::vector<std::string>{c.expectedAsked});
        else
            EXPECT_TRUE(asked.empty());
    }
}

TEST_F(FileUtilsTest, PackedFilesAreReadThroughTheDataHookWithFallbackToFiles)
{
    dir.write("assets/data/loose.bin", "loose");
    files.setSearchPaths({dir.str() + "assets"});
    std::vector<std::pair<std::string, bool>> reads;
    // The name hook claims both files but the read hook delivers only packed.bin, which sets up
    // the fallback for loose.bin.
    files.setPackHooks({[](const std::string& name) {
                            return name == "data/packed.bin" || name == "data/loose.bin" ? "#" + name : std::string();
                        },
                        [&](const std::string& key, bool text) -> std::optional<engine::Data> {
                            reads.emplace_back(key, text);
                            if (key == "#data/packed.bin")
                                return engine::Data{'p', 'k'};
                            return std::nullopt;
                        }});

    EXPECT_EQ(files.fullPathForFilename("data\\packed.bin"), "#data/packed.bin");
    EXPECT_EQ(asString(files.getDataFromFile("data/packed.bin")), "pk");
    // A name that is already a key goes to the read hook as it stands.
    EXPECT_EQ(files.getStringFromFile("#data/packed.bin"), "pk");
    EXPECT_TRUE(files.isFileExist("data/packed.bin"));
    // The index names the file but the pack cannot deliver it: the loose file is used.
    EXPECT_EQ(files.getStringFromFile("data/loose.bin"), "loose");
    EXPECT_EQ(files.getStringFromFile("#data/nowhere.bin"), "");

    // Only the reads appear here: resolving a path and testing for existence must not fetch data.
    // The flag is false for getDataFromFile and true for getStringFromFile.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"#data/packed.bin", false}, {"#data/packed.bin", true}, {"#data/loose.bin", true}, {"#data/nowhere.bin", true}};
    EXPECT_EQ(reads, expected);
}

TEST_F(FileUtilsTest, WritableFolderWritesReplaceWholeFiles)
{
    files.setWritablePath(dir.path().string());
    EXPECT_EQ(files.getWritablePath(), dir.str());

    EXPECT_TRUE(files.writeStringToFile("first version", "log.txt"));
    // The new text is shorter than the old; overwriting in place without cutting would leave 2ndst
    // version.
    EXPECT_TRUE(files.writeDataToFile({'2', 'n', 'd'}, "log.txt"));
    EXPECT_EQ(testsupport::readWholeFile(dir.file("log.txt")), "2nd");
    EXPECT_TRUE(files.writeStringToFile("", dir.str() + "empty.txt"));
    EXPECT_TRUE(files.isFileExist(dir.str() + "empty.txt"));

    // Missing parent folders are created too, and the relative name counts from the writable
    // folder.
    EXPECT_TRUE(files.createDirectory("voice/2024/05"));
    EXPECT_TRUE(files.isDirectoryExist(dir.str() + "voice/2024/05"));
    EXPECT_TRUE(files.writeStringToFile("v", "voice/2024/05/m.amr"));

    EXPECT_TRUE(files.removeFile("voice/2024/05/m.amr"));
    EXPECT_FALSE(files.removeFile("voice/2024/05/m.amr"));
    EXPECT_FALSE(files.isFileExist(dir.str() + "voice/2024/05/m.amr"));

    // A write that cannot land (missing folder; a folder in the way) reports it and leaves nothing.
    engine::LogCapture capture;
    // Unlike createDirectory, a write does not create missing parent folders.
    EXPECT_FALSE(files.writeStringToFile("x", "no/such/folder/f.txt"));
    EXPECT_FALSE(files.writeStringToFile("x", "voice"));
    EXPECT_EQ(capture.lines().size(), 2u);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    // directory_iterator gives no fixed order, so the names are sorted before the comparison that
    // would show a leftover partial file.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"empty.txt", "log.txt", "voice"}));
}

TEST_F(FileUtilsTest, RelativeWritesNeedAWritableFolder)
{
    engine::LogCapture capture;
    // No writable path was set in this test, so a relative name has no folder to go to and the
    // write must fail with one log line.
    EXPECT_FALSE(files.writeStringToFile("x", "f.txt"));
    EXPECT_EQ(capture.lines().size(), 1u);
}
