#pragma once
// Shared by the action tests: a running scene driven by fixed director frames, and a probe action
// that records what its parent or the manager does to it.

#include "engine/actions/ActionInterval.h"
#include "engine/base/Ref.h"
#include "engine/director/Director.h"
#include "engine/scene/Scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

namespace actiontest {

class ActionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        _scene = engine::Scene::create();
        engine::Director::getInstance()->runWithScene(_scene);
    }
    void TearDown() override
    {
        engine::Director::destroyInstance();
        engine::AutoreleasePool::getInstance().clear();
    }

    engine::Scene* scene() const { return _scene; }
    // A node on stage at the origin.
    engine::Node* addNode()
    {
        engine::Node* node = engine::Node::create();
        _scene->addChild(node);
        return node;
    }
    void stepFrames(int frames, float dt)
    {
        for (int i = 0; i < frames; ++i)
            engine::Director::getInstance()->stepFrame(dt);
    }

private:
    engine::Scene* _scene = nullptr;
};

// Records "start", "update <progress>" and "stop" lines (progress to three decimals).
class ProbeAction : public engine::ActionInterval {
public:
    static ProbeAction* create(float duration, std::vector<std::string>* log, std::string name = "")
    {
        auto* probe = new ProbeAction();
        probe->initWithDuration(duration);
        probe->_log = log;
        probe->_name = name;
        probe->_prefix = name.empty() ? "" : name + " ";
        probe->autorelease();
        return probe;
    }
    void startWithTarget(engine::Node* target) override
    {
        ActionInterval::startWithTarget(target);
        _log->push_back(_prefix + "start");
    }
    void update(float progress) override
    {
        std::ostringstream line;
        line << _prefix << "update " << std::round(progress * 1000) / 1000;
        _log->push_back(line.str());
    }
    void stop() override
    {
        _log->push_back(_prefix + "stop");
        ActionInterval::stop();
    }
    ProbeAction* clone() const override { return create(getDuration(), _log, _name); }
    ProbeAction* reverse() const override { return clone(); }

private:
    std::vector<std::string>* _log = nullptr;
    std::string _name;
    std::string _prefix;
};

} // namespace actiontest
