/*
 * Every override appends one entry to calls, a word followed by any arguments separated by spaces,
 * so a single vector comparison covers order, arguments and number of calls. No state links the
 * methods: isPlayingMedia answers true even after stopMedia.
 */
#pragma once
// Device services that record what they are asked and answer with fixed values.

#include "platform/android/DeviceServices.h"

#include <string>
#include <vector>

class FakeDeviceServices : public DeviceServices {
public:
    // Grows until the test clears it, which lets one test check several phases separately.
    std::vector<std::string> calls;

    void unzipSelectedFile(const std::string& package, const std::string& folder, const std::string& prefix) override
    {
        calls.push_back("unzip " + package + " " + folder + " " + prefix);
    }
    void deleteFile(const std::string& path) override { calls.push_back("delete " + path); }
    void playMedia(const std::string& path) override { calls.push_back("play " + path); }
    void stopMedia() override { calls.push_back("stop"); }
    bool isPlayingMedia() override { calls.push_back("playing?"); return true; }
    std::string sdPath() override { calls.push_back("sdPath"); return "/home/p/storage/"; }
    int sdMemSize() override { calls.push_back("sdMemSize"); return 900; }
    std::string romPath() override { calls.push_back("romPath"); return "/home/p/storage/appdata/"; }
    int romSize() override { calls.push_back("romSize"); return 800; }
};
