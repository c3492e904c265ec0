/*
 * Derives the two storage paths from one folder, creates them and passes them on with their free
 * space.
 */
#include "platform/desktop/host/device/DesktopStorage.h"

#include "engine/base/Log.h"
#include "FrameWork/FW_Util/MyUtils.h"

#include <sys/statvfs.h>

#include <climits>
#include <filesystem>
#include <system_error>

namespace desktop {

DesktopStorage::DesktopStorage(const std::string& folder)
{
    _sdCardPath = folder;
    if (_sdCardPath.empty() || _sdCardPath.back() != '/')
        _sdCardPath += '/';
    _appDataPath = _sdCardPath + "appdata/";
}

bool DesktopStorage::apply() const
{
    std::error_code ec;
    // Creates missing parents too, so this one call also makes the storage folder. It must come
    // before freeMiB, which gives 0 for a path that does not exist.
    std::filesystem::create_directories(_appDataPath, ec);
    if (ec) {
        engine::logError("<DesktopStorage>cannot create %s: %s", _appDataPath.c_str(), ec.message().c_str());
        return false;
    }
    MyUtils_setSDCardPath(_sdCardPath, false);
    MyUtils_setSDCardFreeSize(freeMiB(_sdCardPath));
    MyUtils_setAppDataPath(_appDataPath);
    MyUtils_setAppDataFreeSize(freeMiB(_appDataPath));
    return true;
}

int DesktopStorage::freeMiB(const std::string& path)
{
    struct statvfs fs {};
    if (statvfs(path.c_str(), &fs) != 0)
        return 0;
    // f_bavail counts blocks of f_frsize bytes: 262144 blocks of 4096 bytes give 1024 MiB. The
    // cast makes the product 64 bits wide.
    const unsigned long long mib = static_cast<unsigned long long>(fs.f_bavail) * fs.f_frsize / (1024 * 1024);
    return mib > INT_MAX ? INT_MAX : static_cast<int>(mib);
}

} // namespace desktop
