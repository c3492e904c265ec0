#pragma once
// What the desktop host provides in place of the Java side, for its lifetime: the storage paths
// set at start and the device services installed behind the platform bridge.

#include "platform/desktop/host/device/DesktopDeviceServices.h"

#include <string>

namespace desktop {

class DesktopDevice {
public:
    // storageFolder: the --storage folder. Sets the paths and installs the services.
    explicit DesktopDevice(const std::string& storageFolder);
    // Removes the services from the bridge, then stops their work.
    ~DesktopDevice();
    DesktopDevice(const DesktopDevice&) = delete;
    DesktopDevice& operator=(const DesktopDevice&) = delete;

    // False when the storage folder could not be created (the paths are then not set).
    bool storageReady() const { return _storageReady; }
    DesktopDeviceServices& services() { return _services; }

private:
    bool _storageReady;
    DesktopDeviceServices _services;
};

} // namespace desktop
