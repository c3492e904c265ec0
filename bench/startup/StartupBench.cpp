// Start-up: from starting the gameclient process to its first frame, headless, with a package
// whose launcher only says when the first frame runs; against a bare process start that says
// the same line (/bin/echo), seen through the same pipe.

#include "support/ChildProcess.h"
#include "support/TempDir.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr const char* kFirstFrame = "first frame";

constexpr const char* kLauncher = R"(
local said = false
CAppDelegate:getInstance():RegistScriptUpdate("startup", CLuaFunction:create(function()
  if not said then
    said = true
    print("first frame")
  end
end))
)";

// Starts the program and returns the seconds until its output shows the first-frame line, or
// a negative value when it never does.
double secondsToFirstFrame(const std::string& program, const std::vector<std::string>& arguments)
{
    const auto start = Clock::now();
    testsupport::BackgroundProgram running(program, arguments);
    if (!running.waitForOutput(kFirstFrame, std::chrono::seconds(30)))
        return -1;
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    running.stop();
    return seconds;
}

void measure(benchmark::State& state, const std::string& program, const std::vector<std::string>& arguments)
{
    for (auto _ : state) {
        const double seconds = secondsToFirstFrame(program, arguments);
        if (seconds < 0) {
            state.SkipWithError("the program did not reach its first frame");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_GameClientToFirstFrame(benchmark::State& state)
{
    const testsupport::TempDir folder;
    folder.write("package/assets/script/launcher.lua", kLauncher);
    measure(state, GC_GAMECLIENT,
            {"--headless", "--fast", "--package", (folder.path() / "package").string(), "--storage",
             (folder.path() / "storage").string()});
}
BENCHMARK(BM_GameClientToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

// The reference: a bare process start, its line read the same way.
void BM_BareProcessStart(benchmark::State& state) { measure(state, "/bin/echo", {kFirstFrame}); }
BENCHMARK(BM_BareProcessStart)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
