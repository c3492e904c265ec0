#pragma once
// Where a file named inside a map (an external tileset, a tileset picture) is read from: relative
// to the file that names it, anywhere inside the asset roots the file layer searches, and never
// outside them, so a map cannot make the game read files that are not part of its resources.
//
// A map named relatively (as the game names its maps) resolves in the file layer's relative name
// space, which every root shares: "assets/map/sub/a.tmx" may use "../tiles.png", but nothing may
// climb above the top of that space. A map named by an absolute path may reach anything below
// the absolute root that holds it (a search path, the package folder, the writable folder); a map
// that lies in no root keeps to its own folder tree.

#include <optional>
#include <string>
#include <vector>

namespace engine {

class TMXReferencePath {
public:
    // Takes the asset roots from the file layer; tmxFile may use '/' or '\' as separator.
    explicit TMXReferencePath(const std::string& tmxFile);
    // The same with the absolute roots given (each with or without a trailing '/').
    TMXReferencePath(const std::string& tmxFile, const std::vector<std::string>& absoluteRoots);

    // A folder, as the path segments below the base of the name space.
    using Folder = std::vector<std::string>;
    // The folder of the map file itself.
    const Folder& mapFolder() const { return _mapFolder; }

    // The full name of the reference made from a file in `from`, or nothing when it leaves every
    // root (an absolute path outside them, ".." above them). `folder` receives the result's folder.
    std::optional<std::string> resolve(const Folder& from, const std::string& reference,
                                       Folder* folder = nullptr) const;

private:
    bool insideRoots(const Folder& segments) const;

    std::string _base;                // "" (relative names), "#" (pack keys), "/" (absolute paths)
    Folder _mapFolder;
    std::vector<Folder> _roots;       // absolute paths: the folders a result must lie in
};

} // namespace engine
