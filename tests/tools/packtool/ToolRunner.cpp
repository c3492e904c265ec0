/*
 * Runs the program named by GC_PACKTOOL to its end and repacks its result as a ToolResult.
 */
#include "ToolRunner.h"

#include "support/ChildProcess.h"

namespace packtooltest {

ToolResult runPacktool(const std::vector<std::string>& arguments)
{
    const testsupport::ProgramResult run = testsupport::runProgram(GC_PACKTOOL, arguments);
    return ToolResult{run.exitCode, run.output};
}

} // namespace packtooltest
