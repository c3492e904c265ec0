// A zip package as the engine reads it: every entry it indexes reads whole or fails cleanly,
// never more bytes than it claims and never memory its claims alone ask for.

#include "../support/FuzzScratch.h"
#include "engine/resources/PackageArchive.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLog();
    const std::string path = fuzzsupport::writeScratch("package.zip", data, size);
    const auto package = engine::PackageArchive::open(path);
    if (!package)
        return 0;
    for (const std::string& name : package->fileNames()) {
        if (!package->hasFile(name))
            std::abort();
        (void)package->read(name);
    }
    (void)package->hasDirectory("assets");
    return 0;
}
