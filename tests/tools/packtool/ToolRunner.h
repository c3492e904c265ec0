#pragma once
// Runs the built packtool with arguments, as a user would, and collects what it printed.

#include <string>
#include <vector>

namespace packtooltest {

struct ToolResult {
    int exitCode = -1;
    std::string output; // standard output and standard error, interleaved
};

ToolResult runPacktool(const std::vector<std::string>& arguments);

} // namespace packtooltest
