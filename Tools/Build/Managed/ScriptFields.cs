// Lists the script classes of a compiled game assembly with the fields the engine serializes, one
// line per class or field, for zelta-build:
//   class <TAB> namespace <TAB> name <TAB> 1 when it is a behaviour
//   field <TAB> depth <TAB> name <TAB> form <TAB> default
// Forms: a basic type ("int", "float", "UInt8" for bool ...), "string", an engine struct
// ("Vector3f" ...), "PPtr<$Class>", "vector" (its element follows at depth + 1, named "data") or
// "struct:Type" (its fields follow at depth + 1). Defaults are the values a new instance holds, as
// JSON, for fields whose default can be read.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.Reflection;
using System.Text;

public static class ScriptFields
{
    static Type s_EngineObject;
    static Type s_SerializeField;
    static Assembly s_Game;

    static readonly string[] kStopClasses = {
        "ZeltaEngine.VudoRuvoviroz", "ZeltaEngine.ScriptableObject", "ZeltaEngine.Object", "System.Object",
        "System.ValueType"};

    public static int Main(string[] arguments)
    {
        if (arguments.Length != 2)
        {
            Console.Error.WriteLine("usage: ScriptFields GAME.dll ZeltaEngine.dll");
            return 2;
        }
        Assembly engine = Assembly.LoadFrom(arguments[1]);
        s_Game = Assembly.LoadFrom(arguments[0]);
        s_EngineObject = engine.GetType("ZeltaEngine.Object");
        s_SerializeField = engine.GetType("ZeltaEngine.SerializeField");
        Type behaviour = engine.GetType("ZeltaEngine.VudoRuvoviroz");
        Type[] types;
        try { types = s_Game.GetTypes(); }
        catch (ReflectionTypeLoadException e) { types = Array.FindAll(e.Types, t => t != null); }
        StringBuilder output = new StringBuilder();
        foreach (Type type in types)
        {
            if (!type.IsClass || type.IsAbstract || type.IsGenericTypeDefinition || type.IsNested)
                continue;
            bool isBehaviour = behaviour != null && behaviour.IsAssignableFrom(type);
            bool isObject = s_EngineObject != null && s_EngineObject.IsAssignableFrom(type);
            if (!isObject)
                continue;
            output.Append("class\t").Append(type.Namespace ?? "").Append('\t').Append(type.Name).Append('\t')
                .Append(isBehaviour ? "1" : "0").Append('\n');
            object instance = null;
            try { instance = Activator.CreateInstance(type); } catch (Exception) { instance = null; }
            ListFields(type, instance, 0, output);
        }
        Console.Out.Write(output.ToString());
        return 0;
    }

    static bool IsStop(Type type)
    {
        return type == null || Array.IndexOf(kStopClasses, type.FullName) >= 0;
    }

    static void ListFields(Type type, object instance, int depth, StringBuilder output)
    {
        if (depth > 7)
            return;
        if (!IsStop(type.BaseType))
            ListFields(type.BaseType, instance, depth, output);
        const BindingFlags kFlags = BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic |
                                    BindingFlags.DeclaredOnly;
        foreach (FieldInfo field in type.GetFields(kFlags))
        {
            if (field.IsInitOnly || field.IsNotSerialized || field.Name.Contains("."))
                continue;
            bool serialized = field.IsPublic ||
                              (s_SerializeField != null && field.IsDefined(s_SerializeField, false));
            if (!serialized)
                continue;
            object value = null;
            try { value = instance != null ? field.GetValue(instance) : null; } catch (Exception) { value = null; }
            ListField(field.Name, field.FieldType, value, depth, output);
        }
    }

    static string BasicForm(Type type)
    {
        if (type.IsEnum)
            type = Enum.GetUnderlyingType(type);
        switch (Type.GetTypeCode(type))
        {
        case TypeCode.Boolean: return "UInt8";
        case TypeCode.Char: return "UInt16";
        case TypeCode.SByte: return "SInt8";
        case TypeCode.Byte: return "UInt8";
        case TypeCode.Int16: return "SInt16";
        case TypeCode.UInt16: return "UInt16";
        case TypeCode.Int32: return "int";
        case TypeCode.UInt32: return "unsigned int";
        case TypeCode.Int64: return type.IsEnum ? null : "SInt64";
        case TypeCode.UInt64: return "UInt64";
        case TypeCode.Single: return "float";
        case TypeCode.Double: return "double";
        case TypeCode.String: return "string";
        }
        switch (type.FullName)
        {
        case "ZeltaEngine.Vector2": return "Vector2f";
        case "ZeltaEngine.Vector3": return "Vector3f";
        case "ZeltaEngine.Vector4": return "Vector4f";
        case "ZeltaEngine.Quaternion": return "Quaternionf";
        case "ZeltaEngine.Color": return "ColorRGBA";
        case "ZeltaEngine.Rect": return "Rectf";
        }
        if (s_EngineObject != null && s_EngineObject.IsAssignableFrom(type))
            return "PPtr<$" + type.Name + ">";
        return null;
    }

    static string Json(object value, Type type)
    {
        if (value == null)
            return "";
        if (value is bool)
            return (bool)value ? "1" : "0";
        if (value is char)
            return ((int)(char)value).ToString(CultureInfo.InvariantCulture);
        if (type.IsEnum)
            return Convert.ToInt64(value).ToString(CultureInfo.InvariantCulture);
        if (value is float)
        {
            float f = (float)value;
            return float.IsNaN(f) || float.IsInfinity(f) ? "" : f.ToString("R", CultureInfo.InvariantCulture);
        }
        if (value is double)
        {
            double d = (double)value;
            return double.IsNaN(d) || double.IsInfinity(d) ? "" : d.ToString("R", CultureInfo.InvariantCulture);
        }
        if (value is string)
        {
            StringBuilder text = new StringBuilder("\"");
            foreach (char c in (string)value)
            {
                if (c == '"' || c == '\\') text.Append('\\').Append(c);
                else if (c < ' ') text.Append("\\u").Append(((int)c).ToString("x4"));
                else text.Append(c);
            }
            return text.Append('"').ToString();
        }
        if (value is IConvertible && type.IsPrimitive)
            return Convert.ToString(value, CultureInfo.InvariantCulture);
        if (type.IsValueType && type.FullName != null && type.FullName.StartsWith("ZeltaEngine."))
        {
            StringBuilder text = new StringBuilder("[");
            bool first = true;
            foreach (FieldInfo part in type.GetFields(BindingFlags.Instance | BindingFlags.Public))
            {
                if (part.FieldType != typeof(float))
                    return "";
                if (!first) text.Append(',');
                text.Append(((float)part.GetValue(value)).ToString("R", CultureInfo.InvariantCulture));
                first = false;
            }
            return text.Append(']').ToString();
        }
        return "";
    }

    static bool IsSerializableClass(Type type)
    {
        return (type.IsClass || (type.IsValueType && !type.IsPrimitive && !type.IsEnum)) && !type.IsAbstract &&
               !type.IsInterface && type.IsSerializable && type.Assembly == s_Game;
    }

    static void ListField(string name, Type type, object value, int depth, StringBuilder output)
    {
        string basic = BasicForm(type);
        Type element = null;
        if (type.IsArray && type.GetArrayRank() == 1)
            element = type.GetElementType();
        else if (type.IsGenericType && type.GetGenericTypeDefinition() == typeof(List<>))
            element = type.GetGenericArguments()[0];
        if (basic != null)
        {
            string defaultValue = basic.StartsWith("PPtr<") ? "" : Json(value, type);
            output.Append("field\t").Append(depth).Append('\t').Append(name).Append('\t').Append(basic).Append('\t')
                .Append(defaultValue).Append('\n');
        }
        else if (element != null)
        {
            if (element.IsArray || (element.IsGenericType && element.GetGenericTypeDefinition() == typeof(List<>)))
                return;
            if (BasicForm(element) == null && !IsSerializableClass(element))
                return;
            output.Append("field\t").Append(depth).Append('\t').Append(name).Append("\tvector\t\n");
            ListField("data", element, null, depth + 1, output);
        }
        else if (IsSerializableClass(type) && depth < 7)
        {
            output.Append("field\t").Append(depth).Append('\t').Append(name).Append("\tstruct:").Append(type.Name)
                .Append("\t\n");
            object nested = value;
            if (nested == null)
            {
                try { nested = Activator.CreateInstance(type); } catch (Exception) { nested = null; }
            }
            ListFields(type, nested, depth + 1, output);
        }
    }
}
