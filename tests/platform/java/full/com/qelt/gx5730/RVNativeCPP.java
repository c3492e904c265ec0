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
