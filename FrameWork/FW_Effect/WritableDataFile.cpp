/*
 * Saves a buffer at a relative path under the engine's writable folder, creating the parent
 * folders first.
 */
#include "FrameWork/FW_Effect/WritableDataFile.h"

#include "engine/base/Log.h"
#include "engine/resources/FileUtils.h"

#include <filesystem>

bool saveToWritableFolder(const CDataWriteBuff& bytes, const char* relativePath)
{
    const std::string writable = engine::FileUtils::getInstance().getWritablePath();
    const std::filesystem::path path = std::filesystem::path(writable) / relativePath;
    // A folder error is not reported here; if it matters, the save below fails and is logged.
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    if (bytes.SaveToFile(path.string()))
        return true;
    engine::log("cannot write %s", path.string().c_str());
    return false;
}
