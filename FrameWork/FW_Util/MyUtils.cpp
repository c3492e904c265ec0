/*
 * Keeps storage paths and free sizes in one process-wide record behind a mutex. Getters return
 * copies made under the lock, so a caller never holds a reference into the record. Setting the
 * storage folder also sets the assets path and registers both as search paths.
 */
#include "FrameWork/FW_Util/MyUtils.h"

#include "engine/resources/FileUtils.h"

#include <cstdio>
#include <mutex>

namespace {

// Set once at start by the Java side (or the desktop host), read by the main thread later.
struct StoragePaths {
    std::mutex mutex;
    std::string sdCardPath;
    int sdCardFreeSize = 0;
    std::string appDataPath;
    int appDataFreeSize = 0;
    std::string assetsPath;
};

StoragePaths& paths()
{
    // Built on first use, so a setter called early still finds a working mutex.
    static StoragePaths instance;
    return instance;
}

template <typename T>
T read(const T& field)
{
    std::lock_guard lock(paths().mutex);
    return field;
}

template <typename T>
void store(T& field, T value)
{
    std::lock_guard lock(paths().mutex);
    field = std::move(value);
}

} // namespace

void MyUtils_setSDCardPath(const std::string& path, bool force)
{
    {
        // The braces release the lock before MyUtils_setAssetsPath takes it again; holding it
        // across that call would deadlock.
        std::lock_guard lock(paths().mutex);
        if (!paths().sdCardPath.empty() && !force)
            return;
        paths().sdCardPath = path;
    }
    engine::FileUtils::getInstance().addSearchPath(path);
    MyUtils_setAssetsPath(path + "assets/");
}

void MyUtils_setAssetsPath(const std::string& path)
{
    store(paths().assetsPath, path);
    engine::FileUtils::getInstance().addSearchPath(path);
}

void MyUtils_setSDCardFreeSize(int size) { store(paths().sdCardFreeSize, size); }
void MyUtils_setAppDataPath(const std::string& path) { store(paths().appDataPath, path); }
void MyUtils_setAppDataFreeSize(int size) { store(paths().appDataFreeSize, size); }

std::string MyUtils_getSDCardPath() { return read(paths().sdCardPath); }
int MyUtils_getSDCardFreeSize() { return read(paths().sdCardFreeSize); }
std::string MyUtils_getAppDataPath() { return read(paths().appDataPath); }
int MyUtils_getAppDataFreeSize() { return read(paths().appDataFreeSize); }
std::string MyUtils_getAssetsPath() { return read(paths().assetsPath); }

std::string MyUtils_getAssetsFilePath(int n)
{
    // Pack 7 gives "pack_assets_007.bin" and pack 1234 keeps all four digits; 32 bytes hold even
    // the longest int.
    char name[32];
    std::snprintf(name, sizeof name, "pack_assets_%03d.bin", n);
    return MyUtils_getSDCardPath() + "assets/" + name;
}
