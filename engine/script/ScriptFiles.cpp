#include "engine/script/ScriptFiles.h"

#include "engine/resources/FileUtils.h"

namespace engine {

std::optional<ScriptFile> readScriptFile(const std::string& name)
{
    // Through the file utilities, so packed and downloaded scripts load like packaged ones.
    const FileUtils& files = FileUtils::getInstance();
    std::string fullPath = files.fullPathForFilename(name);
    if (fullPath.empty() || !files.isFileExist(name))
        return std::nullopt;
    const Data bytes = files.getDataFromFile(fullPath);
    return ScriptFile{std::move(fullPath), std::string(bytes.begin(), bytes.end())};
}

} // namespace engine
