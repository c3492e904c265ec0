package com.qelt.gx5730;

// Stands in for the device services of the Java side: records every call and answers with fixed values.
public class RVNativeJava {
    private static final StringBuilder calls = new StringBuilder();

    private static void record(String call) { calls.append(call).append('\n'); }

    // The calls made since the last take, one per line.
    public static String takeCalls() {
        String taken = calls.toString();
        calls.setLength(0);
        return taken;
    }

    public static void cancel_record() { record("cancel_record()"); }
    public static void stop_media() { record("stop_media()"); }
    public static void delete_file(String path) { record("delete_file(" + path + ")"); }
    public static void unzipSelectedFile(String apk, String folder, String prefix) {
        record("unzipSelectedFile(" + apk + "," + folder + "," + prefix + ")");
    }
    public static void start_record() { record("start_record()"); }
    public static void del_cur_recordfile() { record("del_cur_recordfile()"); }
    public static void delete_RecordFiles() { record("delete_RecordFiles()"); }
    public static String stop_record() { record("stop_record()"); return "rec_001.amr"; }
    public static String getMemUsed() { record("getMemUsed()"); return "42MB"; }
    public static void play_media(String path) { record("play_media(" + path + ")"); }
    public static boolean isPlaying_media() { record("isPlaying_media()"); return true; }
    public static int getVoiceDuration(String path) { record("getVoiceDuration(" + path + ")"); return path.length(); }
    public static int getSysCalendarElement(int field) { record("getSysCalendarElement(" + field + ")"); return field * 10; }
    public static String getSysDateAndTime() { record("getSysDateAndTime()"); return "2024-01-31 12:00:00"; }
    public static String getSDPath() { record("getSDPath()"); return "/sdcard/"; }
    public static int getSDMemSize() { record("getSDMemSize()"); return 2048; }
    public static String getRomPath() { record("getRomPath()"); return "/data/"; }
    public static int getRomSize() { record("getRomSize()"); return 1024; }
    public static void start_update(String a, String b) { record("start_update(" + a + "," + b + ")"); }
    public static void cancel_update() { record("cancel_update()"); }
    public static void check_version(String a, String b) { record("check_version(" + a + "," + b + ")"); }
    public static void initGame() { record("initGame()"); }
    public static int getDownloadState() { record("getDownloadState()"); return 3; }
    public static int getDownloadPercent() { record("getDownloadPercent()"); return 55; }
    public static int getDownloadErrorCode() { record("getDownloadErrorCode()"); return -7; }
    public static int getUnzipState() { record("getUnzipState()"); return 1; }
    public static void unzipFile(String a, String b) { record("unzipFile(" + a + "," + b + ")"); }
    public static void reTryUpdate() { record("reTryUpdate()"); }
    public static void restartGame() { record("restartGame()"); }
    public static void openUrlByBrowser(String url) { record("openUrlByBrowser(" + url + ")"); }
    public static void setMobileInfo() { record("setMobileInfo()"); }
    public static boolean checkUrl(String url) {
        record("checkUrl(" + url + ")");
        if (url.equals("throw"))
            throw new IllegalArgumentException("bad url");
        return url.startsWith("https://");
    }
    public static void getMd5(String a, String b) { record("getMd5(" + a + "," + b + ")"); }
}
