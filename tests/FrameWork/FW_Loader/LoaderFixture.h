#pragma once
// The launch and update tests' setting: a fresh storage folder set as the device's, the game's
// script API, and script callbacks that record how they were called.

#include "FrameWork/FW_FrameWork/ScriptFixture.h"
#include "support/TempDir.h"

#include <string>

class LoaderFixture : public ScriptFixture {
protected:
    void SetUp() override;
    void TearDown() override;

    // A script callback handle that records "name(arg,arg,...)" each time it is called.
    int recorder(const std::string& name);
    // The calls so far, joined by ';'.
    std::string calls();
    void clearCalls();

    std::string storageRoot() const { return storage.str(); }
    std::string assetsFolder() const { return storage.str() + "assets/"; }

    testsupport::TempDir storage;
};
