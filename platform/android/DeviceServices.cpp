/*
 * Holds the host's services pointer atomically, so threads can read it while it is replaced.
 */
#include "platform/android/DeviceServices.h"

#include <atomic>

namespace {
std::atomic<DeviceServices*> g_services{nullptr};
}

void setDeviceServices(DeviceServices* services) { g_services.store(services); }
DeviceServices* getDeviceServices() { return g_services.load(); }
