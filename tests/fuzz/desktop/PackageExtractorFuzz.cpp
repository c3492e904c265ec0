// The desktop host's extraction of pack files from a zip package: whatever the archive holds,
// files are written only inside the target folder.

#include "../support/FuzzScratch.h"
#include "platform/desktop/host/device/PackageExtractor.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLog();
    const std::string package = fuzzsupport::writeScratch("package.zip", data, size);
    const fs::path target = fuzzsupport::scratchFolder() / "out" / "storage";
    std::error_code error;
    fs::remove_all(fuzzsupport::scratchFolder() / "out", error);
    fs::create_directories(target, error);
    (void)desktop::extractPackageFiles(package, target.string(), "pack_", nullptr);
    // Nothing may appear beside the target folder.
    for (const auto& entry : fs::directory_iterator(target.parent_path(), error))
        if (entry.path() != target)
            std::abort();
    fs::remove_all(fuzzsupport::scratchFolder() / "out", error);
    return 0;
}
