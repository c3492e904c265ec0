#pragma once
// Where a file named inside a map (an external tileset, a tileset picture) is read from: relative
// to the file that names it, and never outside the folder tree of the map file itself, so a map
// cannot make the game read files that are not part of its own resources.

#include <optional>
#include <string>
#include <vector>

namespace engine {

class TMXReferencePath {
public:
    // The folder tree of the map file; tmxFile may use '/' or '\' as separator.
    explicit TMXReferencePath(const std::string& tmxFile);

    // A folder inside the tree, as the path segments below its root.
    using Folder = std::vector<std::string>;
    static Folder rootFolder() { return {}; }

    // The full name of the reference made from a file in `from`, or nothing when it is absolute
    // or climbs out of the tree. `folder` receives the folder of the result.
    std::optional<std::string> resolve(const Folder& from, const std::string& reference,
                                       Folder* folder = nullptr) const;

private:
    std::string _root; // the map file's folder with a trailing separator, or empty
};

} // namespace engine
