#pragma once
// The desktop's storage folder, handed to the platform bridge at start as the Java side would.

#include <string>

namespace desktop {

class DesktopStorage {
public:
    // folder: the --storage folder, with or without a trailing separator.
    explicit DesktopStorage(const std::string& folder);

    // Creates the folders and sets the storage paths and free sizes through the MyUtils setters.
    // False (logged) when the storage folder cannot be created.
    bool apply() const;

    // The storage folder with a trailing "/" (the sd-card path) and the private data folder below it.
    const std::string& sdCardPath() const { return _sdCardPath; }
    const std::string& appDataPath() const { return _appDataPath; }

    // Free space of the file system holding path, in MiB (the unit of the free sizes), at most
    // INT32_MAX; 0 when it cannot be read.
    static int freeMiB(const std::string& path);

private:
    std::string _sdCardPath;
    std::string _appDataPath;
};

} // namespace desktop
