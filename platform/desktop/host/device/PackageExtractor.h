#pragma once
// Copies the files of an application package (a folder or a zip archive) whose names start with
// a prefix into a folder, keeping their paths inside the package.

#include <atomic>
#include <string>

namespace desktop {

struct ExtractionResult {
    bool ok = false;   // the package was readable and every selected file was written
    int extracted = 0; // files written
    int rejected = 0;  // archive entries skipped because their names would leave the folder
};

// Selects files by their own name (the last path component), so "pack_" picks
// "assets/pack_assets_001.bin". Archive entries that are absolute or contain ".." are logged and
// skipped: nothing is ever written outside folder. Each file is written under a temporary name
// and renamed when complete. Setting cancel stops between pieces (the result is then not ok).
ExtractionResult extractPackageFiles(const std::string& packagePath, const std::string& folder,
                                     const std::string& prefix, const std::atomic<bool>* cancel = nullptr);

} // namespace desktop
