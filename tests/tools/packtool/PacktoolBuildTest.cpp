/*
 * Runs packtool's build, verify, extract and list commands on small asset trees in a temporary
 * folder and checks exit codes, printed messages and the files left behind. The fixture writes one
 * set of files that belong in packs and one that has to stay loose, and the tests compare the
 * results with those two lists. Some tests also open the packs with the game's own CAssetsFileMgr,
 * so the tool and the reader have to agree on the format. Others damage a finished build, or hand
 * the tool input it has to refuse.
 */
#include "ToolRunner.h"

#include "FrameWork/FW_Util/Md5Util.h"
#include "GameRes/AssetsFileMgr.h"
#include "GameRes/AssetsIndex.h"
#include "GameRes/AssetsPackSetWriter.h"
#include "GameRes/AssetsTagMgr.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

namespace fs = std::filesystem;
using packtooltest::runPacktool;
using testsupport::readWholeFile;

namespace {

// Pseudo-random bytes that are the same on each run for the same seed, so a file's contents can be
// compared again later. The result takes bits 16 to 23 of the state, because the lowest bits of
// such a generator repeat after a few steps.
std::string bytesOf(size_t n, unsigned seed)
{
    std::string bytes(n, '\0');
    uint32_t state = seed + 1;
    for (char& c : bytes) {
        state = state * 1103515245u + 12345u;
        c = static_cast<char>(state >> 16);
    }
    return bytes;
}

// The bytes of a value as they lie in memory, used to write expected file contents down field by
// field.
template <typename T>
std::string raw(const T& value)
{
    return std::string(reinterpret_cast<const char*>(&value), sizeof value);
}

// Overwrites bytes in place: "r+b" keeps the rest of the file and its length, where "wb" would
// empty it first. A failed ASSERT leaves only this function, not the test that called it.
void patchFile(const std::string& path, long offset, const std::string& bytes)
{
    std::FILE* file = std::fopen(path.c_str(), "r+b");
    ASSERT_NE(file, nullptr) << path;
    std::fseek(file, offset, SEEK_SET);
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

class PacktoolBuildTest : public ::testing::Test {
protected:
    // The managers are process-wide and keep the packs they loaded, so without this the next test
    // would start with those of a deleted folder.
    void TearDown() override
    {
        CAssetsFileMgr::destroyInstance();
        CAssetsTagMgr::destroyInstance();
    }

    // An asset folder as game developers keep it: data, pictures, maps, scripts and sound.
    void writeAssets()
    {
        // The nine files that have to end up in packs. Their sizes run from 1 to 200000 bytes,
        // with one at exactly 65536, and fire.plist exists in two folders so that one can replace
        // the other.
        packed = {
            {"data/eff_info.bin", bytesOf(3000, 1)},     {"data/skill_info_new.bin", bytesOf(70000, 2)},
            {"ui/main/button.png", bytesOf(1, 3)},       {"ui/sheet.plist", "<plist/>"},
            {"map/1001/0_0.png", bytesOf(65536, 4)},     {"map/1002/0_0.png", bytesOf(200000, 5)},
            {"effect/big/fire.plist", bytesOf(900, 6)},  {"effect/small/fire.plist", bytesOf(300, 7)},
            {"script/game/main.lua", "print('game')\n"},
        };
        // What a build leaves outside the packs, among it an empty file in a folder that is
        // otherwise packed.
        loose = {
            {"script/launcher.lua", "print('launch')"}, {"sound/bgm.mp3", bytesOf(500, 8)},
            {"font/a.ttf", bytesOf(50, 9)},           {"ui/cc_icon.png", bytesOf(40, 10)},
            {"data/empty.bin", ""},                   {"version.txt", "1.0.0"},
        };
        for (const auto& [name, bytes] : packed)
            dir.write("assets/" + name, bytes);
        for (const auto& [name, bytes] : loose)
            dir.write("assets/" + name, bytes);
    }

    std::string assets() const { return dir.str() + "assets"; }
    std::string out() const { return dir.str() + "out"; }

    testsupport::TempDir dir;
    std::vector<std::pair<std::string, std::string>> packed;
    std::vector<std::pair<std::string, std::string>> loose;
};

TEST_F(PacktoolBuildTest, BuildVerifyAndExtractGiveTheSameBytes)
{
    writeAssets();
    // The option reads prefix=pack, with an optional second prefix to use instead. Pack 2 gets the
    // one file of map/1002/, pack 3 the one of effect/big/, and the other seven go to pack 1.
    const auto build = runPacktool({"build", assets(), out(), "--subpack", "map/1002/=2",
                                    "--subpack", "effect/big/=3=effect/small/"});
    ASSERT_EQ(build.exitCode, 0) << build.output;
    EXPECT_NE(build.output.find("loose: script/launcher.lua (never read from packs)"), std::string::npos);
    EXPECT_NE(build.output.find("loose: data/empty.bin"), std::string::npos);
    EXPECT_NE(build.output.find("packed 9 files into 3 packs"), std::string::npos) << build.output;

    const auto verify = runPacktool({"verify", out()});
    EXPECT_EQ(verify.exitCode, 0) << verify.output;
    EXPECT_NE(verify.output.find("verified 9 files"), std::string::npos) << verify.output;

    const auto extract = runPacktool({"extract", out(), dir.str() + "extracted"});
    ASSERT_EQ(extract.exitCode, 0) << extract.output;
    for (const auto& [name, bytes] : packed)
        EXPECT_EQ(readWholeFile(dir.file("extracted/" + name)), bytes) << name;
    for (const auto& [name, bytes] : loose)
        EXPECT_FALSE(fs::exists(dir.file("extracted/" + name))) << name;

    // The game reads the same packs: files in their packs, the sub-pack table and its checksums.
    CAssetsFileMgr& mgr = CAssetsFileMgr::instance();
    // The manager is given the folder with its closing slash, which out() leaves off.
    ASSERT_TRUE(mgr.init(out() + "/"));
    EXPECT_EQ(mgr.getAssetsTag("assets/map/1002/0_0.png"), 2);
    EXPECT_EQ(mgr.getAssetsTag("assets/effect/big/fire.plist"), 3);
    EXPECT_EQ(mgr.getAssetsTag("assets/map/1001/0_0.png"), 1);
    EXPECT_EQ(CAssetsTagMgr::instance().getResInfoByFileName("effect/big/fire.plist").substitute, "effect/small/");
    EXPECT_EQ(mgr.getAssetsPackMd5(3), assets::fileMd5(out() + "/pack_assets_003.bin"));
    // 0 means that no pack is left to download, as this build counts all three as present.
    EXPECT_EQ(mgr.getNextDownloadAssetsTag(), 0);

    const auto list = runPacktool({"list", out(), "--pack", "2"});
    EXPECT_EQ(list.exitCode, 0);
    EXPECT_NE(list.output.find("pack_assets_002.bin"), std::string::npos);
    EXPECT_NE(list.output.find("#map/1002/0_0.png  200000 bytes  1 section: 0+200000"), std::string::npos) << list.output;
    // The --pack filter leaves out files of other packs, and this one is in pack 1.
    EXPECT_EQ(list.output.find("#data/eff_info.bin"), std::string::npos);
}

// Writes the expected files out by hand for two tiny assets, so a change of format shows even when
// the tool's own writer and reader still agree.
TEST_F(PacktoolBuildTest, PackAndIndexFilesAreLaidOutByteForByte)
{
    dir.write("assets/data/x.bin", "hello!");
    dir.write("assets/map/2/p.png", "png");
    ASSERT_EQ(runPacktool({"build", assets(), out(), "--subpack", "map/2/=2=map/1/"}).exitCode, 0);

    // A file is known by its key, a # and the path inside the asset folder, and the headers carry
    // that key's hash.
    const uint32_t x = assets::hashCode("#data/x.bin");
    const uint32_t p = assets::hashCode("#map/2/p.png");
    // Pack number and key hash come second and third, the size of 6 bytes fills the last two
    // fields, and the contents follow directly.
    EXPECT_EQ(readWholeFile(out() + "/pack_assets_001.bin"), raw(FILE_HEADER{0, 1, x, 0, 0, 0, 6, 6}) + "hello!");
    EXPECT_EQ(readWholeFile(out() + "/pack_assets_002.bin"), raw(FILE_HEADER{0, 2, p, 0, 0, 0, 3, 3}) + "png");
    // The second record begins with 31, its own offset in the file: the first takes 20 bytes of
    // header and 11 of name.
    EXPECT_EQ(readWholeFile(out() + "/pack_record.bin"), raw(SIMPLE_HEADER{0, 1, 0, x, 11}) + "#data/x.bin" +
                                                             raw(SIMPLE_HEADER{31, 2, 0, p, 12}) + "#map/2/p.png");
    // Pairs of key hash and size, without a count in front.
    EXPECT_EQ(readWholeFile(out() + "/pack_sizelist.bin"), raw(x) + raw(6u) + raw(p) + raw(3u));
    // The number of packs first, then the number of each.
    EXPECT_EQ(readWholeFile(out() + "/pack_taglist.bin"), raw(2) + raw(1) + raw(2));
    // Each prefix has its length in front, and the pack number closes the entry.
    EXPECT_EQ(readWholeFile(out() + "/pack_subpack.bin"), raw(6u) + "map/2/" + raw(6u) + "map/1/" + raw(2));
    // Only the sub-pack has a checksum here; pack 1 gets none.
    EXPECT_EQ(readWholeFile(out() + "/pack_subpackMd5.bin"),
              CMd5Util::GetMd5CodeByString(readWholeFile(out() + "/pack_assets_002.bin")));
}

TEST_F(PacktoolBuildTest, RulesFileAndPresentPacksShapeTheTagList)
{
    writeAssets();
    // The rules file says the same as --subpack with spaces between the parts; the comment and the
    // blank line are skipped.
    const std::string rules = dir.write("rules.txt", "# maps come later\n\nmap/1002/ 2\neffect/big/ 2 effect/small/\n");
    ASSERT_EQ(runPacktool({"build", assets(), out(), "--rules", rules, "--present", "1"}).exitCode, 0);
    CAssetsFileMgr& mgr = CAssetsFileMgr::instance();
    ASSERT_TRUE(mgr.init(out() + "/"));
    // Pack 2 was built, but --present lists only pack 1, so the game still sees pack 2 as the next
    // to fetch.
    EXPECT_EQ(mgr.getNextDownloadAssetsTag(), 2);
    EXPECT_FALSE(fs::exists(out() + "/FileList.txt"));
    // The substitute folder applies to the key as well: the big effect's second key is that of the
    // small one.
    EXPECT_EQ(mgr.getAssetsSecondKey("assets/effect/big/fire.plist"), "#effect/small/fire.plist");
    // Adding the pack makes its files known, which the lookup after it depends on.
    EXPECT_TRUE(mgr.addAssetsFile(2));
    EXPECT_EQ(mgr.getAssetsKey("assets/map/1002/0_0.png"), "#map/1002/0_0.png");

    const auto verify = runPacktool({"verify", out()});
    EXPECT_EQ(verify.exitCode, 0) << verify.output;
}

TEST_F(PacktoolBuildTest, FileListNamesTheShippedPackAndIndexFiles)
{
    writeAssets();
    ASSERT_EQ(runPacktool({"build", assets(), out(), "--subpack", "map/1002/=2", "--present", "1", "--file-list"})
                  .exitCode,
              0);
    // Each entry is name*size#, index files first and packs after. Pack 2 is missing on purpose:
    // it was built but is not among the present ones.
    std::string expected;
    for (const char* name : {"pack_record.bin", "pack_sizelist.bin", "pack_taglist.bin", "pack_subpack.bin",
                             "pack_subpackMd5.bin", "pack_assets_001.bin"})
        expected += std::string(name) + "*" + std::to_string(fs::file_size(out() + "/" + name)) + "#";
    EXPECT_EQ(readWholeFile(out() + "/FileList.txt"), expected);
}

TEST_F(PacktoolBuildTest, PruneLeavesOnlyWhatThePacksNeverServe)
{
    writeAssets();
    // Output and input are the same folder, so --prune deletes the packed originals beside the
    // packs that now hold them.
    const auto build = runPacktool({"build", assets(), assets(), "--prune", "--file-list"});
    ASSERT_EQ(build.exitCode, 0) << build.output;
    for (const auto& [name, bytes] : packed)
        EXPECT_FALSE(fs::exists(dir.file("assets/" + name))) << name;
    for (const auto& [name, bytes] : loose)
        EXPECT_EQ(readWholeFile(dir.file("assets/" + name)), bytes) << name;
    // Pruning also removes folders it has emptied, while script stays because launcher.lua is
    // still in it.
    EXPECT_FALSE(fs::exists(dir.file("assets/map")));
    EXPECT_TRUE(fs::exists(dir.file("assets/script")));
    EXPECT_TRUE(fs::exists(dir.file("assets/FileList.txt")));
    EXPECT_EQ(runPacktool({"verify", assets()}).exitCode, 0);

    // Building again over the packs it made: the pack files themselves are never packed.
    dir.write("assets/data/new.bin", "new");
    // After pruning, new.bin is the only file left that belongs in a pack, so a count above 1
    // would mean that packs, index files or loose files were taken in.
    const auto again = runPacktool({"build", assets(), assets()});
    EXPECT_EQ(again.exitCode, 0) << again.output;
    EXPECT_NE(again.output.find("packed 1 file into"), std::string::npos) << again.output;
}

// Each case makes an intact build, breaks one thing in it and expects verify to name that fault.
TEST_F(PacktoolBuildTest, VerifyFindsDamage)
{
    struct Case {
        const char* name;
        std::function<void(const std::string& out)> damage;
        const char* problem;
    };
    // The checksums an installed update carries, here for every file.
    const auto writeUpdateChecksums = [this](const std::string& o) {
        // Keys are hashed with their #, as in the packs; otherwise the checksums would not be
        // matched to the files.
        CDataWriteBuff md5s;
        for (const auto& [name, bytes] : packed)
            assets::appendUpdateMd5(md5s, assets::hashCode("#" + name), CMd5Util::GetMd5CodeByString(bytes));
        ASSERT_TRUE(md5s.SaveToFile(o + "/update_md5.bin"));
    };
    const auto append = [](const std::string& path, size_t n) {
        std::ofstream(path, std::ios::binary | std::ios::app) << std::string(n, '\x7f');
    };
    // The offsets follow the layouts above: 4 is the size in the first size list entry, 8 the key
    // hash in the first pack header, and 40 lies behind the 32-byte header, in the contents.
    // Changed contents of pack 1 are found only through the update checksums, as just the
    // sub-packs have a checksum of their own.
    const Case cases[] = {
        {"size list disagrees", [](const std::string& o) { patchFile(o + "/pack_sizelist.bin", 4, raw(1u)); },
         "the size list expects 1 bytes"},
        {"header of another file", [](const std::string& o) { patchFile(o + "/pack_assets_001.bin", 8, raw(7u)); },
         "the header at its offset belongs to another file"},
        {"pack cut short", [](const std::string& o) { fs::resize_file(o + "/pack_assets_001.bin", 100); },
         "a section lies outside the pack"},
        {"pack smaller than the file list says",
         [](const std::string& o) {
             const std::string pack = o + "/pack_assets_001.bin";
             // One byte less is measured against the size in FileList.txt, which is why these
             // builds use --file-list.
             fs::resize_file(pack, fs::file_size(pack) - 1);
         },
         "(cut short)"},
        {"sub-pack changed", [](const std::string& o) { patchFile(o + "/pack_assets_002.bin", 40, "X"); },
         "pack_assets_002.bin: checksum"},
        {"pack 1 bytes overwritten", [](const std::string& o) { patchFile(o + "/pack_assets_001.bin", 40, "XXXX"); },
         ": MD5 "},
        {"damaged update checksums", [](const std::string& o) { patchFile(o + "/update_md5.bin", 4, raw(64u)); },
         "update_md5.bin: damaged"},
        {"record file with a partial record at its end",
         [&](const std::string& o) { append(o + "/pack_record.bin", 10); },
         "pack_record.bin: the last 10 bytes are no whole record"},
        {"size list with a partial entry at its end", [&](const std::string& o) { append(o + "/pack_sizelist.bin", 5); },
         "pack_sizelist.bin: the last 5 bytes are no whole entry"},
        {"size list entry of no file",
         [](const std::string& o) {
             // A whole entry of 8 bytes, so the file's length is right and only the unknown hash
             // gives it away.
             std::ofstream(o + "/pack_sizelist.bin", std::ios::binary | std::ios::app) << raw(12345u) << raw(9u);
         },
         "an entry for hash 12345, which no record names"},
    };
    writeAssets();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(out());
        ASSERT_EQ(runPacktool({"build", assets(), out(), "--subpack", "map/1002/=2", "--file-list"}).exitCode, 0);
        writeUpdateChecksums(out());
        // Passing before the damage shows that the failure after it comes from the damage alone.
        ASSERT_EQ(runPacktool({"verify", out(), "--md5", out() + "/update_md5.bin"}).exitCode, 0);
        c.damage(out());
        const auto verify = runPacktool({"verify", out(), "--md5", out() + "/update_md5.bin"});
        EXPECT_EQ(verify.exitCode, 1);
        EXPECT_NE(verify.output.find("problem: "), std::string::npos) << verify.output;
        EXPECT_NE(verify.output.find(c.problem), std::string::npos) << verify.output;
    }
    // 25 bytes end inside the first record's name, behind its 20-byte header. With no whole record
    // left the index cannot be loaded at all, so the manager's own error appears instead of a list
    // of problems.
    fs::resize_file(out() + "/pack_record.bin", 25);
    const auto unreadable = runPacktool({"verify", out()});
    EXPECT_EQ(unreadable.exitCode, 1);
    EXPECT_NE(unreadable.output.find("<CAssetsFileMgr ERROR>loadRecordData failed"), std::string::npos);
}

TEST_F(PacktoolBuildTest, VerifyTellsWhatItCheckedAgainstChecksums)
{
    writeAssets();
    ASSERT_EQ(runPacktool({"build", assets(), out(), "--file-list"}).exitCode, 0);
    const auto verify = runPacktool({"verify", out()});
    EXPECT_EQ(verify.exitCode, 0) << verify.output;
    // The summary names what the files were compared with; here that is only the file list, as no
    // --md5 was given.
    EXPECT_NE(verify.output.find("verified 9 files, the sizes FileList.txt lists"), std::string::npos) << verify.output;
    const auto help = runPacktool({"--help"});
    EXPECT_NE(help.output.find("Not checked:"), std::string::npos) << help.output;
}

TEST_F(PacktoolBuildTest, ListFailsOnDamageAndOnAPackThatIsNotThere)
{
    writeAssets();
    ASSERT_EQ(runPacktool({"build", assets(), out()}).exitCode, 0);
    // Without --subpack everything is in pack 1, so asking for pack 2 has to fail instead of
    // printing an empty list.
    const auto missing = runPacktool({"list", out(), "--pack", "2"});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_NE(missing.output.find("no pack 2 in "), std::string::npos) << missing.output;

    // Overwrites the key hash in the first header. The listing marks that file and counts it at
    // the end, and the exit code tells scripts about it.
    patchFile(out() + "/pack_assets_001.bin", 8, raw(7u));
    const auto damaged = runPacktool({"list", out()});
    EXPECT_EQ(damaged.exitCode, 1);
    EXPECT_NE(damaged.output.find("damaged: the header at its offset belongs to another file"), std::string::npos)
        << damaged.output;
    EXPECT_NE(damaged.output.find("1 damaged file in "), std::string::npos) << damaged.output;
}

TEST_F(PacktoolBuildTest, ExtractionNeverWritesOutsideItsTarget)
{
    fs::create_directories(out());
    // The packs are written directly, because a build takes its keys from files inside a folder
    // and would not produce such names.
    CAssetsPackSetWriter writer(out());
    const std::string absolute = "#" + dir.str() + "absolute.txt";
    // One ordinary key, two that climb out with .., one absolute path and one that leads through a
    // link in the target.
    for (const std::string& key : {std::string("#ok/file.txt"), std::string("#../escape.txt"),
                                   std::string("#ok/../../escape.txt"), absolute, std::string("#link/escape.txt")})
        ASSERT_TRUE(writer.addFile(1, key, "evil", 4));
    ASSERT_TRUE(writer.finish({}));
    const fs::path target = dir.file("target");
    fs::create_directories(target);
    fs::create_directories(dir.file("outside"));
    // The link has to be there before the extraction: its key contains no .., yet writing through
    // it would land in the outside folder.
    fs::create_directory_symlink(dir.file("outside"), target / "link");

    const auto extract = runPacktool({"extract", out(), target.string()});
    EXPECT_EQ(extract.exitCode, 1);
    EXPECT_NE(extract.output.find("refusing to write #../escape.txt"), std::string::npos) << extract.output;
    // A refused entry does not stop the others: the ordinary file is written although the exit
    // code is 1.
    EXPECT_EQ(readWholeFile(target / "ok/file.txt"), "evil");
    EXPECT_FALSE(fs::exists(dir.file("escape.txt")));
    EXPECT_FALSE(fs::exists(dir.file("outside/escape.txt")));
    EXPECT_FALSE(fs::exists(dir.file("absolute.txt")));

    // Files can be named by their assets/ path or by their # key. The missing one is reported, and
    // the other is still extracted.
    const auto named = runPacktool({"extract", out(), dir.str() + "named", "assets/ok/file.txt", "#missing.bin"});
    EXPECT_EQ(named.exitCode, 1);
    EXPECT_NE(named.output.find("not in the packs: #missing.bin"), std::string::npos);
    EXPECT_EQ(readWholeFile(dir.file("named/ok/file.txt")), "evil");
}

// The launcher script stays loose, so there is nothing to pack. That is a warning and not an
// error: the index files are still written, and the game can load them and finds no pack and no
// key.
TEST_F(PacktoolBuildTest, NothingToPackGivesAnIndexWithoutPacks)
{
    dir.write("assets/script/launcher.lua", "print('launch')");
    const auto build = runPacktool({"build", assets(), out()});
    ASSERT_EQ(build.exitCode, 0) << build.output;
    EXPECT_NE(build.output.find("warning: nothing to pack"), std::string::npos) << build.output;
    CAssetsFileMgr& mgr = CAssetsFileMgr::instance();
    ASSERT_TRUE(mgr.init(out() + "/"));
    EXPECT_EQ(mgr.getMaxTag(), 0);
    EXPECT_EQ(mgr.getAssetsKey("assets/script/launcher.lua"), "");
    EXPECT_EQ(runPacktool({"verify", out()}).exitCode, 0);
}

TEST_F(PacktoolBuildTest, BuildsThatCannotWorkAreRefused)
{
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::vector<std::string> options;
        const char* message;
    };
    // The first two names differ only in case and share a hash, so the game could not tell them
    // apart. Pack numbers may not leave a gap: with files in packs 1 and 3, pack 2 would be empty.
    const Case cases[] = {
        {"no folder", {}, {}, "no asset folder"},
        {"names differing in case", {{"data/A.bin", "1"}, {"data/a.bin", "2"}}, {}, "have the same pack key hash"},
        {"a pack without files", {{"data/a.bin", "1"}, {"map/3/x.png", "3"}}, {"--subpack", "map/3/=3"},
         "pack 2 would hold no file"},
        {"present pack without files", {{"data/a.bin", "1"}}, {"--present", "1,2"}, "--present names pack 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so no files are carried over. The first case writes none, which
        // means its assets folder never exists.
        const testsupport::TempDir folder;
        for (const auto& [name, bytes] : c.files)
            folder.write("assets/" + name, bytes);
        std::vector<std::string> args{"build", folder.str() + "assets", folder.str() + "out"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        const auto result = runPacktool(args);
        EXPECT_EQ(result.exitCode, 1);
        EXPECT_NE(result.output.find(c.message), std::string::npos) << result.output;
    }
}

} // namespace
