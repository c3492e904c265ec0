#include "PackageFixtures.h"

#include <zip.h>

namespace packagefixtures {

bool writeZip(const std::string& path, const Entries& entries)
{
    int error = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return false;
    bool ok = true;
    for (const auto& [name, bytes] : entries) {
        if (!name.empty() && name.back() == '/') {
            ok = ok && zip_dir_add(archive, name.c_str(), ZIP_FL_ENC_UTF_8) >= 0;
            continue;
        }
        zip_source_t* source = zip_source_buffer(archive, bytes.data(), bytes.size(), 0);
        // ZIP_FL_ENC_RAW keeps hostile names exactly as given
        if (!source || zip_file_add(archive, name.c_str(), source, ZIP_FL_ENC_RAW | ZIP_FL_OVERWRITE) < 0) {
            zip_source_free(source);
            ok = false;
        }
    }
    // the buffers must live until the archive is written, which happens on close
    return zip_close(archive) == 0 && ok;
}

} // namespace packagefixtures
