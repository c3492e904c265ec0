package com.qelt.gx5730;

// A Java side that lacks every device service, or offers it with another signature.
public class RVNativeJava {
    public static String ping() { return "pong"; }
    public static int getVoiceDuration() { return 99; }
    public static String stop_record(int unused) { return "wrong"; }
    public static int isPlaying_media() { return 1; }
}
