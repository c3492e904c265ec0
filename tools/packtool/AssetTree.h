#pragma once
// The files of an asset folder as the packs see them: each with its key, and either the pack it
// goes to or the reason it stays loose.

#include "GameRes/AssetsIndex.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace packtool {

struct AssetFile {
    std::string relative; // below the asset folder, '/' separated
    std::filesystem::path path;
    uint64_t size = 0;
    std::string key;        // "#" + relative
    int tag = 0;            // the pack it goes to, 0 when it stays loose
    std::string looseReason;
};

// Every file below the folder in byte order of its relative path, packs and index files at its
// top left out. Nothing (after a message) when the folder cannot be read or two packable files
// would share a hash code.
std::optional<std::vector<AssetFile>> scanAssetFolder(const std::string& folder, const assets::SubPackTable& rules);

// The whole file, or nothing after a message.
std::optional<std::string> readAssetFile(const AssetFile& file);

} // namespace packtool
