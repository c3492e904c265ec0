#pragma once
// Runs the built datatool in a fresh folder: any command, and JSON text to the binary file.

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class DatatoolFixture : public testing::Test {
protected:
    testsupport::ProgramResult datatool(const std::vector<std::string>& args)
    {
        return testsupport::runProgram(GC_DATATOOL, args);
    }
    // The bytes to-bin makes of the JSON text (in out.bin of the folder).
    std::string toBinary(const std::string& json)
    {
        const testsupport::ProgramResult r = datatool({"to-bin", dir.write("in.json", json), dir.file("out.bin").string()});
        EXPECT_EQ(r.exitCode, 0) << r.output;
        return testsupport::readWholeFile(dir.file("out.bin"));
    }
    testsupport::TempDir dir;
};
