/*
 * Sets the storage paths before the services are installed, and on destruction withdraws the
 * services only if they are still the installed ones.
 */
#include "platform/desktop/host/device/DesktopDevice.h"

namespace desktop {

DesktopDevice::DesktopDevice(const std::string& storageFolder)
    : _storageReady(DesktopStorage(storageFolder).apply()), _services(DesktopStorage(storageFolder))
{
    setDeviceServices(&_services);
}

DesktopDevice::~DesktopDevice()
{
    if (getDeviceServices() == &_services)
        setDeviceServices(nullptr);
}

} // namespace desktop
