package com.qelt.gx5730;

// Stands in for the publisher's account SDK: records the forwarded calls.
public class RVSdkUtil {
    private static final StringBuilder calls = new StringBuilder();

    private static void record(String call) { calls.append(call).append('\n'); }

    public static String takeCalls() {
        String taken = calls.toString();
        calls.setLength(0);
        return taken;
    }

    public static void sdkLogin() { record("sdkLogin()"); }
    public static void sdkClean() { record("sdkClean()"); }
    public static void sdkLoginServerLog() { record("sdkLoginServerLog()"); }
    public static void sdkActivityOpenLog() { record("sdkActivityOpenLog()"); }
    public static void sdkActivityBeforeLoginLog() { record("sdkActivityBeforeLoginLog()"); }
    public static void sdkSetServerId(int id) { record("sdkSetServerId(" + id + ")"); }
    public static void sdkShowAssistant() { record("sdkShowAssistant()"); }
}
