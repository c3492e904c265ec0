// A downloaded update installed into the packs: the input is cut into the record file, the
// checksum file and the update pack (each of the first two led by a 2-byte length), written beside
// a small healthy pack set, and installed. Whatever the update holds, the install ends, and every
// file of the packs still reads afterwards, also when the packs are opened afresh.

#include "../support/FuzzScratch.h"
#include "GameRes/AssetsFileMgr.h"
#include "GameRes/AssetsPackSetWriter.h"
#include "GameRes/AssetsTagMgr.h"
#include "GameRes/AssetsUpdate.h"
#include "GameRes/PackFileIO.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

const char* const kKeys[] = {"#script/a.lua", "#image/b.png", "#data/c.bin"};

// Durability is not what this target looks at: real syncs would only slow every input down.
class NoSyncFileIO : public assets::PackFileIO {
public:
    bool sync(int) override { return true; }
};

// The healthy pack set, written once; every input starts from a fresh copy of it.
const fs::path& pristineSet()
{
    static const fs::path folder = [] {
        const fs::path path = fuzzsupport::scratchFolder() / "pristine";
        fs::create_directories(path);
        CAssetsPackSetWriter writer(path.string() + "/");
        for (int i = 0; i < 3; ++i) {
            const std::string bytes(size_t(40 + 60 * i), char('a' + i));
            writer.addFile(1, kKeys[i], bytes.data(), uint32_t(bytes.size()));
        }
        writer.finish({});
        return path;
    }();
    return folder;
}

// Takes a piece led by its 2-byte length (or what is left).
std::string takePiece(const uint8_t*& data, size_t& size)
{
    if (size < 2) {
        size = 0;
        return {};
    }
    size_t length = size_t(data[0]) << 8 | data[1];
    data += 2, size -= 2;
    length = std::min(length, size);
    std::string piece(reinterpret_cast<const char*>(data), length);
    data += length, size -= length;
    return piece;
}

void write(const fs::path& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

void readEveryFile()
{
    for (const char* key : kKeys) {
        unsigned size = 0;
        (void)CAssetsFileMgr::instance().readFileData(key, size, false);
    }
}

void closeEverything()
{
    CAssetsUpdate::destroyInstance();
    CAssetsFileMgr::destroyInstance();
    CAssetsTagMgr::destroyInstance();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLog();
    static NoSyncFileIO noSync;
    assets::setPackFileIO(&noSync);
    const fs::path folder = fuzzsupport::scratchFolder() / "storage";
    std::error_code error;
    fs::remove_all(folder, error);
    fs::copy(pristineSet(), folder, error);
    const std::string records = takePiece(data, size);
    const std::string checksums = takePiece(data, size);
    write(folder / "pack_update_record.bin", records);
    write(folder / "pack_update_md5.bin", checksums);
    write(folder / "pack_update.bin", std::string(reinterpret_cast<const char*>(data), size));

    const std::string storage = folder.string() + "/";
    if (!CAssetsFileMgr::instance().init(storage))
        std::abort(); // the healthy set must open
    CAssetsUpdate::instance().start();
    readEveryFile();
    closeEverything();
    if (CAssetsFileMgr::instance().init(storage))
        readEveryFile();
    closeEverything();
    return 0;
}
