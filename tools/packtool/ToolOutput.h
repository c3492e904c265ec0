#pragma once
// What packtool tells its user: results on standard output, problems on standard error.

#include <cstdint>
#include <string>

namespace packtool {

void say(const std::string& line);
// "1 file", "2 files".
std::string counted(uint64_t n, const std::string& noun);
// "packtool: error: ..." on standard error; returns the failure exit status for convenience.
int fail(const std::string& message);

inline constexpr int kExitFailure = 1;
inline constexpr int kExitUsage = 2;

} // namespace packtool
