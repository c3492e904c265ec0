// Voice messages from other players: a received stream saved under the name that came with it,
// read back and played. The first byte of the input is the name's length, then the name, then the
// stream. Whatever the name, nothing is written outside the record folder, and what is saved
// reads back as it was.

#include "../support/FuzzScratch.h"
#include "FrameWork/FW_Util/MyUtils.h"
#include "FrameWork/net/CStreamBuff.h"
#include "FrameWork/sound/CVoiceChatMgr.h"
#include "engine/base/MainThread.h"
#include "engine/base/Ref.h"

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Everything below the storage folder except the record folder itself must stay as it was: empty.
bool onlyTheRecordFolderHoldsFiles(const fs::path& storage)
{
    std::error_code error;
    for (auto entry = fs::recursive_directory_iterator(storage, error); entry != fs::recursive_directory_iterator();
         entry.increment(error)) {
        const fs::path relative = entry->path().lexically_relative(storage);
        if (relative.empty() || *relative.begin() != "Record")
            return false;
    }
    return true;
}

// An absolute name may only be accepted when it names a file of the record folder.
bool insideRecordFolder(const fs::path& storage, const std::string& name)
{
    const fs::path given = fs::path(name).lexically_normal();
    if (!given.is_absolute())
        return true;
    const fs::path relative = given.lexically_relative((storage / "Record").lexically_normal());
    return !relative.empty() && *relative.begin() != "..";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzsupport::quietLog();
    static const fs::path storage = [] {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        engine::markMainThread();
        const fs::path path = fuzzsupport::scratchFolder() / "storage";
        fs::create_directories(path / "Record");
        MyUtils_setSDCardPath(path.string() + "/", true);
        return path;
    }();
    if (size == 0)
        return 0;
    const size_t nameLength = std::min<size_t>(data[0], size - 1);
    const std::string name(reinterpret_cast<const char*>(data + 1), nameLength);
    const uint8_t* bytes = data + 1 + nameLength;
    const size_t byteCount = size - 1 - nameLength;

    CVoiceChatMgr* voice = CVoiceChatMgr::getInstance();
    engine::RefPtr<CStreamBuff> stream(CStreamBuff::createWithBytes(bytes, byteCount));
    if (voice->saveStreamBuff(name, stream.get())) {
        if (!insideRecordFolder(storage, name))
            std::abort();
        CStreamBuff* again = voice->getRecordStreamBuff(name);
        if (!again || size_t(again->GetSize()) != byteCount ||
            !std::equal(bytes, bytes + byteCount, reinterpret_cast<const uint8_t*>(again->GetBuff())))
            std::abort();
        voice->PlayVoice(name);
        voice->StopVoice();
    }
    if (!onlyTheRecordFolderHoldsFiles(storage))
        std::abort();
    std::error_code error;
    fs::remove_all(storage / "Record", error);
    fs::create_directories(storage / "Record", error);
    engine::AutoreleasePool::getInstance().clear();
    return 0;
}
