#include "FrameWork/FW_FrameWork/AppLaunch.h"
#include "FrameWork/FW_FrameWork/CAppBase.h"
#include "FrameWork/battle/CSkillMgr.h"
#include "engine/director/Director.h"

#include "support/TempDir.h"

#include <gtest/gtest.h>

namespace {

// The application started with a launcher that makes the player and casts a skill, stepped
// frame by frame: the frame loop runs the skill.
TEST(CSkillMgrFrameLoop, EveryFrameStepsTheRunningSkills)
{
    testsupport::TempDir package;
    package.write("assets/script/launcher.lua", R"(
      CCharaMgr:getInstance():CreateRole()
      CCharaMgr:getInstance():GetRole():SetIndex(3)
    )");
    std::unique_ptr<CAppFrameWork> framework = testsupport::launchGameApp(package.path().string(), 640, 480);
    ASSERT_NE(framework, nullptr);
    CSkillMgr* skills = CSkillMgr::getInstance();
    CSkillData* skill = skills->data.AddDefaultData(1);
    skill->holdTimeAct = 250;
    int tx = 0, ty = 0;
    const int uid = skills->StartRoleSkill(1, 100, 100, tx, ty, 0, 0, 0, 0);
    ASSERT_EQ(uid, 3000);
    engine::Director::getInstance()->stepFrame(0.125f);
    EXPECT_FLOAT_EQ(skills->GetExecInfo(uid)->elapsed, 0.125f);
    engine::Director::getInstance()->stepFrame(0.125f);
    EXPECT_TRUE(skills->IsSkillEnd(uid));
    framework.reset();
    testsupport::endEngineAfterApp();
}

} // namespace
