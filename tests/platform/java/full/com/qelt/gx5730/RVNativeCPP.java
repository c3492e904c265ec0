package com.qelt.gx5730;

// The Java side's view of the native library: its native methods, and the calls the activity
// makes into them.
public class RVNativeCPP {
    public static native void nativeSetSDCardPath(String path);
    public static native void nativeSetSDCardFreeSize(int size);
    public static native void nativeSetAppDataPath(String path);
    public static native void nativeSetAppDataFreeSize(int size);
    public static native void nativeSetAssetsPath(String path);
    public static native void nativeUnzipEnd();
    public static native void nativePlayMediaEnd();
    public static native void nativeRecordMIC(int level);
    public static native void nativeUpdateOnProgress();
    public static native void nativeUpdateOnError();
    public static native void nativeUpdateOnSuccess();
    public static native void nativeUpdateOnCancel();
    public static native void nativeVersionDownloadError();
    public static native void nativeVersionDownloadEnd();
    public static native void nativeSetVersion();
    public static native void nativeSetMd5();
    public static native void nativeGameEnd();
    public static native void nativeSetMemoryUsed();
    public static native void nativeInitGameEnd();
    public static native void nativeUnzipBegin();
    public static native void nativeUnzipError();
    public static native void nativeSdkLoginComplete();
    public static native void nativeSetMobileInfo();
    public static native int callLuaFunctionWithString(int handle, String text);
    public static native int callLuaGlobalFunctionWithString(String name, String text);
    public static native int retainLuaFunction(int handle);
    public static native int releaseLuaFunction(int handle);

    // Script calls as the Java side makes them, with their results in order.
    public static int[] callScripts(int handle) {
        return new int[] {
            callLuaFunctionWithString(handle, "hi"),
            callLuaFunctionWithString(0, "never"),
            callLuaGlobalFunctionWithString("greet", "glob"),
            retainLuaFunction(handle),
            retainLuaFunction(0),
            releaseLuaFunction(handle),
            releaseLuaFunction(handle),
            callLuaFunctionWithString(handle, "gone"),
        };
    }

    // What the activity does at start and later, in this order.
    public static void callExports() {
        nativeSetSDCardPath("/storage/x/");
        nativeSetSDCardPath("/storage/second/");
        nativeSetAssetsPath("/storage/x/dl/");
        nativeSetSDCardFreeSize(512);
        nativeSetAppDataPath("/data/app/");
        nativeSetAppDataFreeSize(64);
        nativeUnzipBegin();
        nativeUnzipEnd();
        nativeUnzipError();
        nativeRecordMIC(37);
        nativePlayMediaEnd();
        nativeUpdateOnProgress();
        nativeUpdateOnError();
        nativeUpdateOnSuccess();
        nativeUpdateOnCancel();
        nativeVersionDownloadError();
        nativeVersionDownloadEnd();
        nativeSetVersion();
        nativeSetMd5();
        nativeGameEnd();
        nativeSetMemoryUsed();
        nativeInitGameEnd();
        nativeSdkLoginComplete();
        nativeSetMobileInfo();
    }
}
