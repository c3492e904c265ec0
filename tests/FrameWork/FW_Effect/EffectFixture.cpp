/*
 * Turns drawn effect sheets into pack entries and steps the effect manager together with the
 * engine, so a test can ask which frame a sprite shows. A sheet goes from numberedSheet through
 * installSheets, which stores it as a plist and a PNG. Effects started after that are advanced
 * with step and recognised with shownFrame, which tries frame names until one matches.
 */
#include "EffectFixture.h"

#include "FrameWork/FW_Effect/CSimpleEffMgr.h"
#include "FrameWork/FW_Effect/CSimpleEffect.h"
#include "FrameWork/FW_FrameWork/CLayerManager.h"
#include "engine/renderer/FrameCapture.h"
#include "engine/resources/SpriteFrameCache.h"
#include "support/TempDir.h"

#include <cstdio>

namespace {

std::string pngOf(const effectgen::Sheet& sheet)
{
    // writePNG wants a path, so the image goes through a scratch file and back into memory. A
    // failed write gives an empty string.
    const testsupport::TempDir scratch;
    const std::string path = scratch.file("sheet.png").string();
    if (!engine::FrameCapture::writePNG(path, sheet.pixels, sheet.width(), sheet.height()))
        return {};
    return testsupport::readWholeFile(path);
}

} // namespace

void EffectFixture::SetUp()
{
    LoadingFixture::SetUp();
    CLayerManager::instance()->Init(scene());
}

void EffectFixture::TearDown()
{
    // Undoes SetUp in reverse: the effect manager goes while the layers and the scene still exist.
    CSimpleEffMgr::destroyInstance();
    CLayerManager::instance()->Destroy();
    LoadingFixture::TearDown();
}

void EffectFixture::installSheets(const std::vector<effectgen::Sheet>& sheets)
{
    std::vector<packfixture::StoredFile> files;
    for (const effectgen::Sheet& sheet : sheets) {
        files.push_back({"#effect/" + sheet.name + ".plist", effectgen::sheetPlist(sheet)});
        files.push_back({"#effect/" + sheet.name + ".png", pngOf(sheet)});
    }
    installPacks(files);
}

effectgen::Sheet EffectFixture::numberedSheet(int effectId, int resDir, int frames)
{
    // Channels are single bytes: frame 12 gives green 240, but frame 13 wraps to 4, and resDir 7
    // wraps in blue.
    return effectgen::drawSheet(effectgen::effectName(effectId, resDir), frames, kFrameSide, kFrameSide,
                                [resDir](int frame, int, int) {
                                    return effectgen::Rgba{200, uint8_t(20 * frame), uint8_t(40 * resDir), 255};
                                });
}

CSimpleEffMgr& EffectFixture::mgr() { return *CSimpleEffMgr::getInstance(); }

void EffectFixture::step(float dt)
{
    mgr().Update(dt);
    stepFrame(dt);
}

bool EffectFixture::shows(const CSimpleEffect& effect, const std::string& name, int frame)
{
    char suffix[16];
    std::snprintf(suffix, sizeof suffix, "_%03d.png", frame);
    // Frame 2 is looked up as name + "_002.png". A frame missing from the cache counts as not
    // shown.
    const engine::SpriteFrame* wanted = engine::SpriteFrameCache::getInstance().getSpriteFrameByName(name + suffix);
    return wanted && effect.GetInnerSprite()->isFrameDisplayed(wanted);
}

int EffectFixture::shownFrame(const CSimpleEffect& effect, const std::string& name, int frames)
{
    for (int frame = 0; frame < frames; ++frame)
        if (shows(effect, name, frame))
            return frame;
    return -1;
}
