#pragma once
// The process-wide storage paths and free sizes that the Java side (or the desktop host) sets at
// start and that the loading, update, sound and voice-chat code reads.

#include <string>

// Stores the writable storage folder (ending with a path separator) and adds it to the file
// search paths, then sets the assets path to path + "assets/". Ignored when a path is already set
// and force is false.
void MyUtils_setSDCardPath(const std::string& path, bool force);
// Stores the folder of downloaded assets and adds it to the file search paths.
void MyUtils_setAssetsPath(const std::string& path);
void MyUtils_setSDCardFreeSize(int size);
void MyUtils_setAppDataPath(const std::string& path);
void MyUtils_setAppDataFreeSize(int size);

std::string MyUtils_getSDCardPath();
int MyUtils_getSDCardFreeSize();
std::string MyUtils_getAppDataPath();
int MyUtils_getAppDataFreeSize();
std::string MyUtils_getAssetsPath();
// sdCardPath + "assets/" + "pack_assets_%03d.bin" for pack n.
std::string MyUtils_getAssetsFilePath(int n);
