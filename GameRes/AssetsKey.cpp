/*
 * Decides by plain, case-sensitive text search which paths are ignored, and normalises the others
 * into '#' keys.
 */
#include "GameRes/AssetsKey.h"

#include <array>

namespace assets {

namespace {

constexpr std::array<std::string_view, 15> kIgnoredFragments = {
    "/launcher.lua", "/ServerConfig.lua", "/packtest.lua", "/version.txt", "script/luaj.lua",
    "/IOSLauncher.lua", "IOSUpdate/", "sound/", "update/", "script_mk/", "font/", ".svn", ".py",
    "__firePngData", "/FileList.txt",
};

} // namespace

bool isIgnoredPath(std::string_view path)
{
    for (std::string_view fragment : kIgnoredFragments) {
        if (path.find(fragment) != std::string_view::npos)
            return true;
    }
    return false;
}

std::string withForwardSlashes(std::string path)
{
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    return path;
}

std::optional<std::string> withoutParentReferences(std::string path)
{
    // "a/b/../c" has its parent reference at 3 and the folder's slash at 1, so 5 characters go and
    // "a/c" remains. Searching again from the start resolves chains such as "a/b/c/../../d".
    for (size_t parent = path.find("/.."); parent != std::string::npos; parent = path.find("/..")) {
        // At 0, parent - 1 would wrap around and make rfind search the whole path.
        if (parent == 0)
            return std::nullopt;
        const size_t folder = path.rfind('/', parent - 1);
        if (folder == std::string::npos)
            return std::nullopt;
        path.erase(folder, parent + 3 - folder);
    }
    return path;
}

// "res/assets/ui/a.png" becomes "#ui/a.png". A finished key passes through unchanged, so applying
// this twice does no harm.
std::string keyOfPath(const std::string& path)
{
    if (path.find('#') != std::string::npos)
        return path;
    constexpr std::string_view assetsFolder = "assets/";
    const size_t assets = path.find(assetsFolder);
    if (assets != std::string::npos)
        return "#" + path.substr(assets + assetsFolder.size());
    return "#" + path;
}

} // namespace assets
