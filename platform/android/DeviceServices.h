#pragma once
// The device services that a host without a Java VM (the desktop) provides in place of the Java
// side; the Java-calling native functions fall back to them.

#include <string>

class DeviceServices {
public:
    virtual ~DeviceServices() = default;

    // Extracts every package file whose name starts with prefix into folder, keeping its path
    // inside the package, without blocking; the end is reported as NativeEvent::UnzipEnd.
    virtual void unzipSelectedFile(const std::string& packagePath, const std::string& folder,
                                   const std::string& prefix) = 0;
    virtual void deleteFile(const std::string& path) = 0;
    // Plays a voice file; its end is reported as NativeEvent::PlayMediaEnd.
    virtual void playMedia(const std::string& path) = 0;
    virtual void stopMedia() = 0;
    virtual bool isPlayingMedia() = 0;
    // The storage folder and the private data folder, with their free space in MiB.
    virtual std::string sdPath() = 0;
    virtual int sdMemSize() = 0;
    virtual std::string romPath() = 0;
    virtual int romSize() = 0;
};

// Installs the host's services (not owned; null removes them). Called by the host at start.
void setDeviceServices(DeviceServices* services);
DeviceServices* getDeviceServices();
