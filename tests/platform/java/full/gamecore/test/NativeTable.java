package gamecore.test;

import java.lang.reflect.Method;
import java.lang.reflect.Modifier;
import java.util.ArrayList;
import java.util.List;

// Lists the native methods of a class as "name signature", so a test can bind each one to the
// native export of that name.
public class NativeTable {
    public static String[] of(String className) throws ClassNotFoundException {
        List<String> out = new ArrayList<>();
        for (Method m : Class.forName(className).getDeclaredMethods())
            if (Modifier.isNative(m.getModifiers()))
                out.add(m.getName() + " " + signature(m));
        return out.toArray(new String[0]);
    }

    private static String signature(Method m) {
        StringBuilder b = new StringBuilder("(");
        for (Class<?> p : m.getParameterTypes())
            b.append(code(p));
        return b.append(')').append(code(m.getReturnType())).toString();
    }

    private static String code(Class<?> c) {
        if (c == void.class) return "V";
        if (c == int.class) return "I";
        if (c == boolean.class) return "Z";
        if (c == String.class) return "Ljava/lang/String;";
        throw new IllegalArgumentException("no JNI code for " + c);
    }
}
