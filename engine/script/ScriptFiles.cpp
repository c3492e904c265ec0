#include "engine/script/ScriptFiles.h"

#include "engine/resources/FileUtils.h"

namespace engine {

ScriptFile readScriptFile(const std::string& name)
{
    // Through the file utilities, so packed and downloaded scripts load like packaged ones.
    const FileUtils& files = FileUtils::getInstance();
    ScriptFile script;
    script.fullPath = files.fullPathForFilename(name);
    if (script.fullPath.empty() || !files.isFileExist(name))
        return script;
    const auto bytes = files.readFile(script.fullPath);
    if (!bytes) {
        script.status = ScriptFile::Status::Unreadable;
        return script;
    }
    script.status = ScriptFile::Status::Read;
    script.bytes.assign(bytes->begin(), bytes->end());
    return script;
}

} // namespace engine
