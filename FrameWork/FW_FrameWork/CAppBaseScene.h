#pragma once
// The one scene the game runs: its per-frame update drives the application's update.

#include "engine/scene/Scene.h"

class CAppBaseScene : public engine::Scene {
public:
    static CAppBaseScene* create();
    void update(float dt) override;
};
