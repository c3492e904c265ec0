#pragma once
// Native calls of the Java side's device services (static methods of com/qelt/gx5730/RVNativeJava).
// Without a Java VM the desktop host's device services answer the ones it has a meaning for;
// every other call then returns the empty result (nothing, 0, false, "").

#include <string>

void CancelRecordJni();
void StopMeidaJNI();
void DeleteFileJNI(const std::string& path);
// Extracts the package files whose names start with prefix into folder; the end comes back as nativeUnzipEnd.
void UnzipSelectedFileJni(const std::string& packagePath, const std::string& folder, const std::string& prefix);
void StartRecordJNI();
void DelCurRecordFileJNI();
void DelAllRecordFileJNI();
std::string StopRecordJNI();
std::string GetMemoryUsedJNI();
void PlayMeidaJNI(const std::string& path);
bool IsPlayingMeidaJNI();
int GetVoiceDurationJni(const std::string& path);
int GetSysCalendarElementJni(int field);
std::string GetSysDateAndTimeJni();
std::string getSDPathJni();
int getSDMemSizeJni();
std::string getRomPathJni();
int getRomSizeJni();
void StartUpdateJni(const std::string& a, const std::string& b);
void CancelUpdateJni();
void DownloadVersionJni(const std::string& a, const std::string& b);
void InitGameJni();
int getDownloadStateJni();
int getDownloadPercentJni();
int getDownloadErrorCodeJni();
int getUnzipState();
void unzipFileJni(const std::string& a, const std::string& b);
void reTryUpdateJni();
void restartGameJni();
void openUrlByBrowserJni(const std::string& url);
void setMobileInfoJni();
bool checkUrlJNI(const std::string& url);
void getUpdateZipMd5Jni(const std::string& a, const std::string& b);
