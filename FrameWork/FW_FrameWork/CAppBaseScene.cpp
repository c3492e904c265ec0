/*
 * A scene whose update runs the engine's own scene update and then passes the same dt to gApp, if
 * set.
 */
#include "FrameWork/FW_FrameWork/CAppBaseScene.h"

#include "FrameWork/FW_FrameWork/CAppBase.h"

CAppBaseScene* CAppBaseScene::create()
{
    auto* scene = new CAppBaseScene();
    if (!scene->init()) {
        delete scene;
        return nullptr;
    }
    scene->autorelease();
    return scene;
}

void CAppBaseScene::update(float dt)
{
    engine::Scene::update(dt);
    if (gApp)
        gApp->UpdateFunc(dt);
}
