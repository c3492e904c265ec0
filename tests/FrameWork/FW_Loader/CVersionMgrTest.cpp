/*
 * Tests how CVersionMgr works out which update comes next from a local version and a list of
 * released ones. The local version comes from a setter or from version.txt in the storage, the
 * list from a setter, a test file or a loopback HTTP server. The results come back through
 * recorded script callbacks, the version map and the update count. Storage and manager are shared
 * within a test, so steps that reuse them clear old calls and files first.
 */
#include "LoaderFixture.h"

#include "FrameWork/FW_Loader/CHttpGetMgr.h"
#include "FrameWork/FW_Loader/CVersionMgr.h"
#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"
#include "support/LoopbackHttpServer.h"
#include "support/MainThreadWait.h"

#include <filesystem>
#include <map>

namespace {

using Map = std::map<std::string, std::string>;

class CVersionMgrTest : public LoaderFixture {
protected:
    CVersionMgr* versions() { return CVersionMgr::getInstance(); }

    // The next-update callback's calls for a version list and a local version.
    std::string nextUpdate(const std::string& list, const std::string& local)
    {
        // Both inputs are set before the request, and earlier calls are cleared so that the
        // returned text holds this request's callback alone.
        versions()->SetVersion(local);
        versions()->SetVersionList(list);
        clearCalls();
        versions()->GetNextUpdateVersion(recorder("next"));
        return calls();
    }
};

// In "next" the first number says whether an update is due and the second whether it moves to a
// new minor version; the version itself follows. From 1.2.13 the next is 1.2.14,
// "next(1,0,1,2,14)". From 1.2.15, the last of 1.2, it is 1.3.0, "next(1,1,1,3,0)".
struct ListCase {
    const char* list;
    const char* local;
    Map expectedMap;
    int updates;
    const char* next;
};

TEST_F(CVersionMgrTest, VersionListsGiveTheirUpdateCountsAndNextVersions)
{
    // The first token is the top version, and the closed tokens after it give the last patch of
    // their minor version. From 1.2.13 there are two patches to 1.2.15 and one step on to 1.3,
    // which makes 3 updates.
    const ListCase cases[] = {
        {"1.3.2|1.2.15|1.3.2|", "1.2.13", {{"top_version", "1.3.2"}, {"1.2", "1.2.15"}, {"1.3", "1.3.2"}}, 3,
         "next(1,0,1,2,14)"},
        {"1.3.2|1.2.15|1.3.2|", "1.2.15", {{"top_version", "1.3.2"}, {"1.2", "1.2.15"}, {"1.3", "1.3.2"}}, 1,
         "next(1,1,1,3,0)"},
        {"1.3.2|1.2.15|1.3.2|", "1.3.2", {{"top_version", "1.3.2"}, {"1.2", "1.2.15"}, {"1.3", "1.3.2"}}, 0, "next(0)"},
        // A token still open at the end of the text is the top version.
        {"1.3.2,1.2.15", "1.2.13", {{"top_version", "1.2.15"}}, -12, "next(1,0,1,2,14)"},
        {" 1.0.1 \n1.0.1\n", "1.0.0", {{"top_version", "1.0.1"}, {"1.0", "1.0.1"}}, 1, "next(1,0,1,0,1)"},
        // Newer than anything listed: nothing is due.
        {"1.3.2|1.3.2|", "1.4.0", {{"top_version", "1.3.2"}, {"1.3", "1.3.2"}}, 1, "next(0)"},
    };
    for (const ListCase& c : cases) {
        EXPECT_EQ(nextUpdate(c.list, c.local), c.next) << c.list << " at " << c.local;
        EXPECT_EQ(versions()->getVersionMap(), c.expectedMap) << c.list;
        EXPECT_EQ(versions()->GetCurrentUpdateNum(), c.updates) << c.list << " at " << c.local;
    }
}

TEST_F(CVersionMgrTest, WithoutACallbackTheOrderAgainstTheTopVersionIsReturned)
{
    versions()->SetVersion("1.2.13");
    versions()->SetVersionList("1.3.2|1.2.15|1.3.2|");
    // Passing -1 stands for no callback. The result is -1 while the local version is behind the
    // top one and 0 when they are equal, and a real callback does not change it.
    EXPECT_EQ(versions()->GetNextUpdateVersion(-1), -1);
    versions()->SetVersion("1.3.2");
    EXPECT_EQ(versions()->GetNextUpdateVersion(-1), 0);
    EXPECT_EQ(versions()->GetNextUpdateVersion(recorder("next")), 0);
    EXPECT_EQ(calls(), "next(0)");
}

TEST_F(CVersionMgrTest, ATestListOnTheStorageStandsInForTheServersList)
{
    storage.write("testversion.txt", "2.0.0|1.2.15|");
    engine::LogCapture log;
    // The log shows the list that was passed in, but the top version and the map come from the
    // file.
    versions()->SetVersionList("1.3.2|1.2.15|1.3.2|");
    EXPECT_TRUE(log.contains("===>read ReadVersionList: 1.3.2|1.2.15|1.3.2|"));
    EXPECT_TRUE(log.contains("===>read TopVersion: 2.0.0"));
    EXPECT_EQ(versions()->getVersionMap(), (Map{{"top_version", "2.0.0"}, {"1.2", "1.2.15"}}));
}

TEST_F(CVersionMgrTest, TheLocalVersionIsSavedWithItsMarkAndReadBack)
{
    engine::LogCapture log;
    versions()->SetVersion("1.2.30", true);
    EXPECT_EQ(testsupport::readWholeFile(storage.file("version.txt")), "1.2.30#");
    EXPECT_TRUE(log.contains("SetVersion & save  " + storageRoot() + "version.txt,1.2.30#"));

    // Without the save flag only memory changes, so reading the file brings back 1.2.30, without
    // its "#".
    versions()->SetVersion("0.0.1");
    versions()->ReadLocalVersion();
    EXPECT_EQ(versions()->GetVersionStr(), "1.2.30");

    // This text has neither the mark nor a third part. The version becomes 0.0.0 and does not keep
    // the 1.2.30 read before.
    storage.write("version.txt", "1.2");
    versions()->ReadLocalVersion();
    EXPECT_EQ(versions()->GetVersionStr(), "0.0.0");
}

TEST_F(CVersionMgrTest, AMissingLocalVersionFileChangesNothing)
{
    versions()->ReadLocalVersion();
    EXPECT_EQ(versions()->GetVersionStr(), "0.0.0");
}

TEST_F(CVersionMgrTest, ThePackageVersionIsReadAsAtMostFifteenCharacters)
{
    testsupport::TempDir package;
    engine::FileUtils::getInstance().setPackagePath(package.str());
    engine::LogCapture log;
    EXPECT_EQ(versions()->ReadApkVersion().text(), "0.0.0");
    EXPECT_TRUE(log.contains("Cannot Read version.txt!"));

    package.write("assets/version.txt", "1.2.10");
    // The lookup above found no file, so remembered entries are dropped before the new one is
    // looked for.
    engine::FileUtils::getInstance().purgeCachedEntries();
    EXPECT_EQ(versions()->ReadApkVersion().text(), "1.2.10");
    EXPECT_EQ(versions()->GetApkVersion().text(), "1.2.10");

    // The sixteenth character on is never read: "0000000000001.2" is what counts.
    package.write("assets/version.txt", "0000000000001.2.3");
    // Leading zeros use up the limit too: thirteen digits and ".2" make fifteen characters, ".3"
    // is cut off and the third part counts as 0.
    EXPECT_EQ(versions()->ReadApkVersion().text(), "1.2.0");
}

struct LibraryCase {
    const char* local;
    bool libraryPresent;
    const char* expectedLocal;
};

TEST_F(CVersionMgrTest, ADeliveredNativeLibraryCountsAsTheUpdateItCameWith)
{
    const LibraryCase cases[] = {
        {"1.2.13", true, "1.2.14"},  // one patch behind the library: its update is applied
        {"1.2.12", true, "1.2.12"},  // two behind: the update in between is still due
        {"1.2.13", false, "1.2.13"}, // no library file
        {"1.2.14", true, "1.2.14"},  // already there
    };
    // The version is taken from the first line, and the text after the line break must not disturb
    // it. The library file's name carries the same version with underscores, lib_1_2_14.so.
    storage.write("assets/new_libVer.txt", "1.2.14\r\nnotes");
    for (const LibraryCase& c : cases) {
        // The rows share one storage folder, so a library or version file left by the row before
        // would falsify this one. Removing a file that does not exist is no error here.
        std::filesystem::remove(storage.file("assets/lib_1_2_14.so"));
        std::filesystem::remove(storage.file("version.txt"));
        if (c.libraryPresent)
            storage.write("assets/lib_1_2_14.so", "ELF");
        versions()->SetVersion(c.local);
        versions()->CheckSoVersion();
        EXPECT_EQ(versions()->GetVersionStr(), c.expectedLocal) << c.local;
        EXPECT_EQ(versions()->GetSoVersion().text(), "1.2.14");
        // version.txt may appear just in the rows where the local version changes.
        const bool saved = std::string(c.local) != c.expectedLocal;
        EXPECT_EQ(std::filesystem::exists(storage.file("version.txt")), saved) << c.local;
    }
}

TEST_F(CVersionMgrTest, TheVersionServersAnswerReachesTheCallback)
{
    std::string answer = R"({"ret":0,"vsn_list":"1.0.1|1.0.1|"})";
    // The handler holds the answer by reference, so assigning a new text later changes what the
    // same server sends.
    loopback::LoopbackHttpServer server([&](const loopback::Request& request) -> std::optional<std::string> {
        if (request.target.rfind("/missing", 0) == 0)
            return loopback::answer(404, "no");
        return loopback::answer(200, answer);
    });
    versions()->SetVersion("1.0.0");
    versions()->GetDataPHP(server.url("/version?channel=1"), recorder("version"));
    // The answer reaches the callback through the main thread's queue, which has to be drained
    // here until the call shows up.
    ASSERT_TRUE(testsupport::drainUntil([&] { return !calls().empty(); }));
    EXPECT_EQ(calls(), "version(0)");
    EXPECT_EQ(versions()->GetCurrentUpdateNum(), 1);

    clearCalls();
    versions()->GetDataPHP(server.url("/missing"), recorder("version"));
    ASSERT_TRUE(testsupport::drainUntil([&] { return !calls().empty(); }));
    EXPECT_EQ(calls(), "version(-1)");

    // An answer without a version list reports nothing.
    clearCalls();
    answer = R"({"ret":0})";
    versions()->GetDataPHP(server.url("/version"), recorder("version"));
    // No callback is expected this time, so the wait looks for the stored version list becoming
    // empty instead.
    ASSERT_TRUE(testsupport::drainUntil([] { return CHttpGetMgr::getInstance()->GetVersionList().empty(); }));
    EXPECT_EQ(calls(), "");
    EXPECT_TRUE(versions()->getVersionMap().empty());
}

TEST_F(CVersionMgrTest, ListsFromOtherSourcesOnlyStoreTheirCallback)
{
    versions()->GetDataCDN("a", "b", recorder("cdn"));
    // The completion is called by hand, and with an empty text the stored callback hears -1.
    versions()->OnGetDataComplete(1, "");
    EXPECT_EQ(calls(), "cdn(-1)");
}

} // namespace
