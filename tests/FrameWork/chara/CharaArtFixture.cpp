/*
 * Draws character sheets to disk, stores them in packs and runs frames over the view's scene.
 * SetUp must come first, because it gives the scene to the layer manager. A test then installs its
 * sheets and steps frames.
 */
#include "CharaArtFixture.h"

#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "FrameWork/chara/CCharaMgr.h"
#include "FrameWork/chara/CCharaResInfoMgr.h"

#include <filesystem>

void CharaArtFixture::SetUp()
{
    LoadingFixture::SetUp();
    CLayerManager::instance()->Init(scene());
}

void CharaArtFixture::TearDown()
{
    // Teardown mirrors SetUp: the two character singletons go first, then the layers, and the base
    // fixture last.
    CCharaMgr::destroyInstance();
    CCharaResInfoMgr::destroyInstance();
    CLayerManager::instance()->Destroy();
    LoadingFixture::TearDown();
}

void CharaArtFixture::installCharacterArt(const std::vector<std::string>& actions)
{
    installSheets(chargen::demoSheets(actions));
}

void CharaArtFixture::installSheets(const std::vector<chargen::PartSheet>& sheets)
{
    const std::filesystem::path art = dir.file("art");
    std::filesystem::create_directories(art);
    std::vector<packfixture::StoredFile> files;
    std::string error;
    for (const chargen::PartSheet& sheet : sheets) {
        // A failed ASSERT leaves only this function, so no packs are installed, yet the calling
        // test carries on.
        ASSERT_TRUE(chargen::writeSheet(art, sheet, error)) << error;
        for (const char* extension : {".plist", ".png"}) {
            const std::string file = sheet.name() + extension;
            files.push_back({"#chara/" + file, testsupport::readWholeFile(art / file)});
        }
    }
    installPacks(files);
}

void CharaArtFixture::frames(int n, float dt)
{
    for (int i = 0; i < n; ++i)
        stepFrame(dt);
}
