/*
 * Builds the world that skill tests run in and advances it one frame at a time. Setup lays the map
 * under the art fixture, tests then add characters, art and skill records, and frame() steps the
 * managers in a fixed order with the caller's time. Skill records go through the real file format,
 * so a test casts what the loader produced and not the objects it built. The managers are
 * singletons shared by all tests, so teardown has to destroy them or state would pass from one
 * test to the next.
 */
#include "SkillFixture.h"

#include "../chara/CharaFixture.h"
#include "FrameWork/FW_Effect/CAdvEffMgr.h"
#include "FrameWork/FW_Effect/CSimpleEffMgr.h"
#include "FrameWork/chara/CCharaGridMgr.h"
#include "FrameWork/chara/CCharaMgr.h"
#include "FrameWork/sound/CSoundMgr.h"
#include "engine/audio/AudioEngine.h"
#include "engine/base/MainThread.h"
#include "engine/resources/FileUtils.h"
#include "tools/effectgen/EffectSheet.h"
#include "tools/soundgen/SoundFile.h"
#include "tools/soundgen/Synth.h"

#include <filesystem>

#include <gtest/gtest.h>

void SkillFixture::SetUp()
{
    CharaArtFixture::SetUp();
    engine::markMainThread();
    charatest::loadGrid(charatest::openMap());
}

void SkillFixture::TearDown()
{
    // Skills go first, while the sound and effect managers they work with still exist.
    CSkillMgr::destroyInstance();
    CSoundMgr::instance()->Destroy();
    engine::AudioEngine::end();
    CAdvEffMgr::destroyInstance();
    CSimpleEffMgr::destroyInstance();
    CharaArtFixture::TearDown();
    // The grid goes last: a character leaving its scene takes its cells out of the grid, so one
    // removed during the base teardown still finds the grid it registered in.
    CCharaGridMgr::Destroy();
}

CChara* SkillFixture::role(int x, int y)
{
    CCharaMgr* charas = CCharaMgr::getInstance();
    charas->CreateRole();
    CChara* player = charas->GetRole();
    player->SetIndex(kRoleIndex);
    player->SetPos(x, y, true);
    return player;
}

// The new character is positioned but not yet on the character grid; it registers there on its
// first update with time, so run a frame before testing anything that looks characters up by cell.
CChara* SkillFixture::chara(int type, int64_t index, int x, int y)
{
    CChara* c = CCharaMgr::getInstance()->AddChara(type, index);
    c->SetPos(x, y, true);
    return c;
}

// The ASSERT macros return from this function only, so a failure here marks the test failed but
// lets the calling test body go on.
void SkillFixture::installArt(const std::vector<int>& effectIds, const std::vector<int>& soundIds)
{
    const std::filesystem::path art = dir.file("art");
    std::filesystem::create_directories(art);
    std::vector<packfixture::StoredFile> files;
    // Reads a file back from the art folder and queues it under its pack key; nothing is packed
    // until installPacks gets the whole list.
    const auto store = [&](const std::string& key, const std::string& file) {
        files.push_back({key, testsupport::readWholeFile(art / file)});
    };
    for (int id : effectIds) {
        // Each effect id yields one sheet per listed direction, and each sheet a .plist and a
        // .png, so one id adds 5 * 2 = 10 packed files.
        for (int resDir : {2, 3, 6, 8, 9}) {
            const effectgen::Sheet sheet = effectgen::drawSheet(effectgen::effectName(id, resDir), 4, 8, 8,
                                                                [](int, int, int) { return effectgen::Rgba{255, 255, 255, 255}; });
            ASSERT_TRUE(effectgen::writeSheet(art.string(), sheet));
            store("#effect/" + sheet.name + ".plist", sheet.name + ".plist");
            store("#effect/" + sheet.name + ".png", sheet.name + ".png");
        }
    }
    installPacks(files);
    // The audio engine opens sound files by name: they lie in a searched folder.
    const std::filesystem::path sounds = dir.file("assets/sound/BattleSound");
    std::filesystem::create_directories(sounds);
    for (int id : soundIds) {
        std::string error;
        const soundgen::ToneShape shape{440.0, 2.0, 0.4, soundgen::Waveform::Sine};
        ASSERT_TRUE(soundgen::writeSoundFile((sounds / (std::to_string(id) + ".wav")).string(),
                                             soundgen::tone(shape, 22050), error))
            << error;
    }
    // The search path is the folder above "assets", so a name such as
    // "assets/sound/BattleSound/5.wav" resolves below it.
    engine::FileUtils::getInstance().addSearchPath(dir.str());
    CSoundMgr::instance()->SetBattleSoundFormat(".wav");
}

void SkillFixture::install(const std::vector<CSkillData>& records)
{
    CSkillDataMgr writer;
    // The writer gets a heap copy of each record, so the caller's vector stays untouched.
    for (const CSkillData& record : records)
        writer.SetSkillData(record.id, new CSkillData(record));
    const CDataWriteBuff bytes = writer.SaveToBytes();
    ASSERT_EQ(skills().data.LoadFromBytes(bytes.GetData(), static_cast<unsigned>(bytes.GetLength())),
              DataFileResult::Complete);
}

void SkillFixture::frame(float dt)
{
    CCharaMgr* charas = CCharaMgr::getInstance();
    // The player is updated by its own call, ahead of the others, and skipped while the character
    // manager is paused or no player exists. The managers below are called either way.
    if (CChara* player = charas->GetRole(); player && !charas->IsPause())
        player->Update(dt);
    charas->Update(dt);
    CSimpleEffMgr::getInstance()->Update(dt);
    skills().Update(dt);
    CSoundMgr::instance()->Update();
    CAdvEffMgr::getInstance()->Update(dt);
}

void SkillFixture::frames(int n, float dt)
{
    for (int i = 0; i < n; ++i)
        frame(dt);
}

CSkillData SkillFixture::skill(int id, int holdTimeAct, std::vector<ATTACK_RADIO_INFO> steps)
{
    CSkillData data;
    data.id = id;
    data.holdTimeAct = holdTimeAct;
    data.steps = std::move(steps);
    return data;
}

ATTACK_RADIO_INFO SkillFixture::step(float startTime, float duration)
{
    ATTACK_RADIO_INFO s;
    s.startTime = startTime;
    s.duration = duration;
    return s;
}

BIND_INFO SkillFixture::bind(int type, std::vector<std::pair<int, int32_t>> params)
{
    BIND_INFO b = BIND_INFO::CreateByType(type);
    for (const auto& [index, value] : params)
        b.SetParam(index, value);
    return b;
}

// Returns a reference into the running skill's record, so fetch it again after a frame that may
// end the skill. Only the upper bound of step is tested: pass zero or more.
const ATTACK_RADIO_EXEC_INFO& SkillFixture::area(int uid, int step)
{
    static const ATTACK_RADIO_EXEC_INFO none;
    const CSkillExecInfo* info = skills().GetExecInfo(uid);
    return info && step < info->StepCount() ? info->stepRuns[step] : none;
}

// Returns -1 when the skill is not running or has no such step.
int32_t SkillFixture::stepState(int uid, int step)
{
    const CSkillExecInfo* info = skills().GetExecInfo(uid);
    return info && step < info->StepCount() ? info->stepStates[step] : -1;
}
