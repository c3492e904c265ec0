#include "engine/tilemap/TMXReferencePath.h"

namespace engine {

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

bool isAbsolute(const std::string& path)
{
    if (path.empty())
        return false;
    // "C:..." names a drive whatever follows.
    return isSeparator(path[0]) || (path.size() >= 2 && path[1] == ':');
}

} // namespace

TMXReferencePath::TMXReferencePath(const std::string& tmxFile)
{
    const size_t slash = tmxFile.find_last_of("/\\");
    if (slash != std::string::npos)
        _root = tmxFile.substr(0, slash + 1);
}

std::optional<std::string> TMXReferencePath::resolve(const Folder& from, const std::string& reference,
                                                     Folder* folder) const
{
    if (reference.empty() || isAbsolute(reference) || reference.find('\0') != std::string::npos)
        return std::nullopt;
    Folder segments = from;
    std::string segment;
    const auto take = [&segments, &segment]() {
        const std::string part = std::move(segment);
        segment.clear();
        if (part.empty() || part == ".")
            return true;
        if (part != "..") {
            segments.push_back(part);
            return true;
        }
        if (segments.empty())
            return false;
        segments.pop_back();
        return true;
    };
    for (char c : reference) {
        if (!isSeparator(c)) {
            segment.push_back(c);
            continue;
        }
        if (!take())
            return std::nullopt;
    }
    if (!take() || segments.empty())
        return std::nullopt;
    std::string full = _root;
    for (size_t i = 0; i < segments.size(); ++i)
        full += (i ? "/" : "") + segments[i];
    if (folder)
        folder->assign(segments.begin(), segments.end() - 1);
    return full;
}

} // namespace engine
