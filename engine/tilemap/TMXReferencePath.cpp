/*
 * Turns a file name written inside a map into the full name it is read under, or refuses it. The
 * constructor splits the map's folder into segments and, for an absolute map, collects the root
 * folders as segments too. resolve then applies a reference to a starting folder and compares the
 * outcome with those roots. All paths pass through walk first, so dots and doubled separators are
 * gone before folders are compared.
 */
#include "engine/tilemap/TMXReferencePath.h"

#include "engine/resources/FileUtils.h"

#include <algorithm>

namespace engine {

namespace {

bool isSeparator(char c) { return c == '/' || c == '\\'; }

// "C:..." names a drive and "\\server" a share: neither is inside a root of ours.
bool isForeignAbsolute(const std::string& path)
{
    return (path.size() >= 2 && path[1] == ':') || (path.size() >= 2 && path[0] == '\\' && path[1] == '\\');
}

// Applies the segments of `path` to `segments`; false when ".." climbs above the base.
bool walk(TMXReferencePath::Folder& segments, const std::string& path)
{
    // A segment ends at each separator and once more at the end of the text. Doubled, leading and
    // trailing separators only produce empty segments, which are skipped: "a//b/./../c" leaves a,
    // c.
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
        // Nothing is left to remove, so the path would leave the base. The caller's list keeps
        // whatever was applied up to here and must not be used after a false.
        if (segments.empty())
            return false;
        segments.pop_back();
        return true;
    };
    for (char c : path) {
        if (!isSeparator(c)) {
            segment.push_back(c);
            continue;
        }
        if (!take())
            return false;
    }
    return take();
}

std::optional<TMXReferencePath::Folder> absoluteSegments(const std::string& path)
{
    TMXReferencePath::Folder segments;
    if (!walk(segments, path))
        return std::nullopt;
    return segments;
}

std::vector<std::string> fileLayerRoots()
{
    FileUtils& files = FileUtils::getInstance();
    std::vector<std::string> roots;
    for (const std::string& path : files.getSearchPaths())
        if (files.isAbsolutePath(path))
            roots.push_back(path);
    if (!files.isPackageArchive() && files.isAbsolutePath(files.getPackagePath()))
        roots.push_back(files.getPackagePath());
    if (files.isAbsolutePath(files.getWritablePath()))
        roots.push_back(files.getWritablePath());
    return roots;
}

// Whole segments are compared, so /data/app is not taken as a prefix of /data/apple. The size test
// comes first because std::equal would otherwise read past a shorter path.
bool startsWith(const TMXReferencePath::Folder& path, const TMXReferencePath::Folder& prefix)
{
    return path.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), path.begin());
}

} // namespace

TMXReferencePath::TMXReferencePath(const std::string& tmxFile) : TMXReferencePath(tmxFile, fileLayerRoots()) {}

TMXReferencePath::TMXReferencePath(const std::string& tmxFile, const std::vector<std::string>& absoluteRoots)
{
    const size_t slash = tmxFile.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : tmxFile.substr(0, slash + 1);
    if (!folder.empty() && folder[0] == '/')
        _base = "/";
    else if (!folder.empty() && folder[0] == '#')
        _base = "#";
    // The base character is cut off before walking, as resolve puts it back in front of the
    // result. A folder that climbs above the base counts as the top of the name space.
    if (!walk(_mapFolder, _base.empty() ? folder : folder.substr(1)))
        _mapFolder.clear();
    if (_base != "/")
        return;
    bool mapInsideARoot = false;
    for (const std::string& root : absoluteRoots)
        if (const auto segments = absoluteSegments(root)) {
            mapInsideARoot = mapInsideARoot || startsWith(_mapFolder, *segments);
            _roots.push_back(*segments);
        }
    // A map outside every root may still use the files of its own folder tree.
    if (!mapInsideARoot)
        _roots.assign(1, _mapFolder);
}

bool TMXReferencePath::insideRoots(const Folder& segments) const
{
    if (_base != "/")
        return true;
    // The strict size comparison demands at least one segment below the root, so the root folder
    // itself is no valid result.
    return std::any_of(_roots.begin(), _roots.end(),
                       [&segments](const Folder& root) { return segments.size() > root.size() && startsWith(segments, root); });
}

std::optional<std::string> TMXReferencePath::resolve(const Folder& from, const std::string& reference,
                                                     Folder* folder) const
{
    if (reference.empty() || isForeignAbsolute(reference) || reference.find('\0') != std::string::npos)
        return std::nullopt;
    const bool absolute = isSeparator(reference[0]);
    // Only absolute maps share the file system's name space with absolute references.
    if (absolute && _base != "/")
        return std::nullopt;
    // From assets/map, "../tiles.png" drops map and gives assets/tiles.png. Working on a copy lets
    // `folder` be the same object as `from`.
    Folder segments = absolute ? Folder() : from;
    if (!walk(segments, reference) || segments.empty() || !insideRoots(segments))
        return std::nullopt;
    std::string full = _base;
    for (size_t i = 0; i < segments.size(); ++i)
        full += (i ? "/" : "") + segments[i];
    // Dropping the last segment leaves the folder, ready to be passed as `from` for references
    // made by that file. The check above ensures there is a last segment.
    if (folder)
        folder->assign(segments.begin(), segments.end() - 1);
    return full;
}

} // namespace engine
