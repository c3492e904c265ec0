#include "SkillFixture.h"

#include "../chara/CharaFixture.h"
#include "FrameWork/FW_Effect/CAdvEffMgr.h"
#include "FrameWork/FW_Effect/CSimpleEffMgr.h"
#include "FrameWork/chara/CCharaGridMgr.h"
#include "FrameWork/chara/CCharaMgr.h"

#include <gtest/gtest.h>

void SkillFixture::SetUp()
{
    CharaArtFixture::SetUp();
    charatest::loadGrid(charatest::openMap());
}

void SkillFixture::TearDown()
{
    CSkillMgr::destroyInstance();
    CAdvEffMgr::destroyInstance();
    CSimpleEffMgr::destroyInstance();
    CharaArtFixture::TearDown();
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

CChara* SkillFixture::chara(int type, int64_t index, int x, int y)
{
    CChara* c = CCharaMgr::getInstance()->AddChara(type, index);
    c->SetPos(x, y, true);
    return c;
}

void SkillFixture::install(const std::vector<CSkillData>& records)
{
    CSkillDataMgr writer;
    for (const CSkillData& record : records)
        writer.SetSkillData(record.id, new CSkillData(record));
    const CDataWriteBuff bytes = writer.SaveToBytes();
    ASSERT_EQ(skills().data.LoadFromBytes(bytes.GetData(), static_cast<unsigned>(bytes.GetLength())),
              DataFileResult::Complete);
}

void SkillFixture::frame(float dt)
{
    CCharaMgr* charas = CCharaMgr::getInstance();
    if (CChara* player = charas->GetRole(); player && !charas->IsPause())
        player->Update(dt);
    charas->Update(dt);
    CSimpleEffMgr::getInstance()->Update(dt);
    skills().Update(dt);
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

const ATTACK_RADIO_EXEC_INFO& SkillFixture::run(int uid, int step)
{
    static const ATTACK_RADIO_EXEC_INFO none;
    const CSkillExecInfo* info = skills().GetExecInfo(uid);
    return info && step < info->StepCount() ? info->stepRuns[step] : none;
}

int32_t SkillFixture::stepState(int uid, int step)
{
    const CSkillExecInfo* info = skills().GetExecInfo(uid);
    return info && step < info->StepCount() ? info->stepStates[step] : -1;
}
