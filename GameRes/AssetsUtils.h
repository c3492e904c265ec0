#pragma once
// The entry point through which the engine's file layer finds and reads packed files.

#include <memory>
#include <string>
#include <vector>

class CAssetsUtils {
public:
    static CAssetsUtils& instance();
    // Releases the asset utilities: the file layer stops asking the packs and every pack closes.
    static void destroyInstance();

    // Application start-up: makes the engine's file lookups and reads go through the packs, then
    // opens the packs present in the storage (false, files then served loose, when that fails).
    static bool installFileHooks();

    // Opens (again) the packs and index of the storage's asset folder.
    bool init();
    // The pack key of a packed file, otherwise the name unchanged.
    std::string fullPathForFilename(const std::string& name) const;
    std::unique_ptr<unsigned char[]> getFileData(const std::string& name, unsigned& size, bool text) const;
    // The packed file's bytes straight into data (the file layer's own buffer, so nothing is
    // copied); false when the packs do not give it.
    bool getFileData(const std::string& name, std::vector<unsigned char>& data) const;

private:
    CAssetsUtils() = default;
};
