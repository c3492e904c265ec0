package gamecore.engine;

// The engine's own Java helper class, reduced to its one native method.
public class EngineHelper {
    public static native void nativeNetDialogResult();

    public static void reportDialogResult() { nativeNetDialogResult(); }
}
