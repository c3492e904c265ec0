#include "ResourceFixtures.h"

#include <zip.h>

namespace resfixtures {

bool writeZip(const std::string& path, const std::map<std::string, std::string>& entries)
{
    int error = 0;
    zip* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    for (const auto& [name, bytes] : entries) {
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return false;
        }
    }
    return zip_close(archive) == 0;
}

std::string asString(const engine::Data& data) { return std::string(data.begin(), data.end()); }

void resetResourceSingletons() { engine::FileUtils::destroyInstance(); }

} // namespace resfixtures
