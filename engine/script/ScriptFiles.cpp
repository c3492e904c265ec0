#include "engine/script/ScriptFiles.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace engine {

std::optional<ScriptFile> readScriptFile(const std::string& name)
{
    std::error_code error;
    if (name.empty() || !std::filesystem::is_regular_file(name, error))
        return std::nullopt;
    std::ifstream in(name, std::ios::binary);
    if (!in)
        return std::nullopt;
    ScriptFile file{name, std::string(std::istreambuf_iterator<char>(in), {})};
    if (in.bad())
        return std::nullopt;
    return file;
}

} // namespace engine
