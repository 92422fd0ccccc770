// Script classes for the managed field serialization tests: which fields are stored, in which form
// and order, and how stored data meets a changed class.
using System;
using System.Collections.Generic;
using ZeltaEngine;
using ZeltaEngine.Serialization;

namespace SerializationFixtures
{
    public enum SmallEnum : byte { A = 1, B = 200 }
    public enum PlainEnum { X = 5, Y = -7 }
    public enum HugeEnum : long { Big = 1L << 40 }

    [Serializable]
    public class Inner
    {
        public int value = 3;
        public string label = "inner";
    }

    [Serializable]
    public struct Pair
    {
        public short a;
        public float b;
    }

    [Serializable]
    public class SelfReference
    {
        public int x = 1;
        public SelfReference next;
    }

    public class NotMarkedSerializable
    {
        public int x;
    }

    [Serializable]
    public abstract class AbstractNested
    {
        public int x;
    }

    // One field per selection rule; only the ones named "stored*" are serialized.
    public class Selection : VudoRuvoviroz
    {
        public int storedPublic = 1;
        [SerializeField] private int storedPrivate = 2;
        private int privatePlain = 3;
        protected int protectedPlain = 3;
        public static int staticField = 4;
        public readonly int readonlyField = 5;
        public const int constField = 6;
        [NonSerialized] public int nonSerialized = 7;
        public Dictionary<int, int> dictionary = new Dictionary<int, int>();
        public Action callback;
        public Action[] callbacks;
        public List<Action> callbackList;
        public HugeEnum huge;
        public NotMarkedSerializable notMarked;
        public AbstractNested abstractNested;
        public int[][] jagged;
        public List<List<int>> listOfLists;
        public object plainObject;
        public int AutoProperty { get; set; }
        public SelfReference storedSelfReferenceHolder;

        public int Sum() { return storedPrivate + privatePlain + protectedPlain; }
    }

    [SerializePrivateVariables]
    public class PrivateByClass : VudoRuvoviroz
    {
        private int storedA = 1;
        private string storedB = "b";
        public int Read() { return storedA + storedB.Length; }
    }

    public class BaseFields : VudoRuvoviroz
    {
        public int first = 1;
    }

    public class DerivedFields : BaseFields
    {
        public int second = 2;
    }

    public class BoolThenInt : VudoRuvoviroz
    {
        public bool flag = true;
        public int number = 0x01020304;
    }

    public class ArrayOfInts : VudoRuvoviroz
    {
        public int[] values = { 1, 2 };
    }

    public class ListOfInts : VudoRuvoviroz
    {
        public List<int> values = new List<int> { 1, 2 };
    }

    public class NullHolders : VudoRuvoviroz
    {
        public int[] array;
        public List<int> list;
        public string text;
        public Inner inner;
        public List<Inner> inners;
    }

    // Every field kind the serializer knows, with values other than the defaults.
    public class AllKinds : VudoRuvoviroz
    {
        public bool flag;
        public char letter;
        public sbyte s8;
        public byte u8;
        public short s16;
        public ushort u16;
        public int s32;
        public uint u32;
        public long s64;
        public ulong u64;
        public float f32;
        public double f64;
        public string ascii;
        public string unicode;
        public SmallEnum small;
        public PlainEnum plain;
        public int[] ints;
        public List<float> floats;
        public bool[] flags;
        public string[] strings;
        public List<string> stringList;
        public PlainEnum[] enums;
        public Inner inner;
        public Pair pair;
        public Inner[] inners;
        public List<Pair> pairs;
        public VudoRuvoviroz reference;
        public List<ZeltaEngine.Object> references;

        public void Fill()
        {
            flag = true;
            letter = '\u00e9';
            s8 = -5;
            u8 = 250;
            s16 = -30000;
            u16 = 60000;
            s32 = -123456789;
            u32 = 4000000000;
            s64 = -1234567890123L;
            u64 = 12345678901234567890UL;
            f32 = 1.5f;
            f64 = -2.25;
            ascii = "plain text";
            unicode = "gr\u00fc\u00df \u4e16\u754c";
            small = SmallEnum.B;
            plain = PlainEnum.Y;
            ints = new int[] { 7, -8, 9 };
            floats = new List<float> { 0.5f, 0.25f };
            flags = new bool[] { true, false, true };
            strings = new string[] { "a", null, "\u00e9" };
            stringList = new List<string> { "x", "yz" };
            enums = new PlainEnum[] { PlainEnum.X, PlainEnum.Y };
            inner = new Inner { value = 42, label = "deep" };
            pair = new Pair { a = -3, b = 4.5f };
            inners = new Inner[] { new Inner { value = 1, label = "one" }, null };
            pairs = new List<Pair> { new Pair { a = 1, b = 2 }, new Pair { a = 3, b = 4 } };
            references = new List<ZeltaEngine.Object>();
        }

        public void SetReferences(ZeltaEngine.Object first)
        {
            reference = null;
            references = new List<ZeltaEngine.Object> { first, null };
        }

        public int ReferenceID(int index)
        {
            object element = references[index];
            return element == null ? 0 : references[index].GetInstanceID();
        }

        public string Describe()
        {
            return string.Format("{0}|{1}|{2}|{3}|{4}|{5}|{6}|{7}|{8}|{9}|{10}|{11}|{12}|{13}|{14}|{15}|{16}|{17}|{18}|{19}|{20}|{21}|{22}|{23}|{24}|{25}|{26}",
                flag, (int)letter, s8, u8, s16, u16, s32, u32, s64, u64, f32, f64, ascii, unicode, small, plain,
                Join(ints), Join(floats), Join(flags), Join(strings), Join(stringList), Join(enums),
                inner == null ? "null" : inner.value + ":" + inner.label, pair.a + ":" + pair.b,
                inners == null ? "null" : string.Join(",", Array.ConvertAll(inners, i => i == null ? "null" : i.value + ":" + i.label)),
                pairs == null ? "null" : string.Join(",", pairs.ConvertAll(p => p.a + ":" + p.b).ToArray()),
                references == null ? "null" : references.Count.ToString());
        }

        static string Join<T>(IEnumerable<T> values)
        {
            if (values == null)
                return "null";
            var parts = new List<string>();
            foreach (T value in values)
                parts.Add(value == null ? "null" : value.ToString());
            return "[" + string.Join(",", parts.ToArray()) + "]";
        }
    }

    // The engine structs, copied bit for bit as their native twins.
    public class EngineStructs : VudoRuvoviroz
    {
        public Vector2 v2;
        public Vector3 v3;
        public Vector4 v4;
        public Quaternion rotation;
        public Matrix4x4 matrix;
        public Rect rect;
        public Bounds bounds;
        public Color color;
        public Color32 color32;
        public LayerMask mask;
        public Vector3[] points;
        public List<Color> colors;

        public void Fill()
        {
            v2 = new Vector2(1, 2);
            v3 = new Vector3(3, 4, 5);
            v4 = new Vector4(6, 7, 8, 9);
            rotation = new Quaternion(0.5f, 0.5f, 0.5f, 0.5f);
            for (int i = 0; i < 16; ++i)
                matrix[i] = i + 0.25f;
            rect = new Rect(10, 11, 12, 13);
            bounds = new Bounds(new Vector3(1, 1, 1), new Vector3(4, 6, 8));
            color = new Color(0.1f, 0.2f, 0.3f, 0.4f);
            color32 = new Color32(1, 2, 3, 4);
            mask = 0x55;
            points = new Vector3[] { new Vector3(-1, -2, -3), new Vector3(7, 8, 9) };
            colors = new List<Color> { new Color(1, 0, 0, 1) };
        }

        public bool SameAs(EngineStructs other)
        {
            return v2.Equals(other.v2) && v3.Equals(other.v3) && v4.Equals(other.v4) &&
                rotation.Equals(other.rotation) && matrix.Equals(other.matrix) && rect.Equals(other.rect) &&
                bounds.Equals(other.bounds) && color.Equals(other.color) && color32.Equals(other.color32) &&
                mask.value == other.mask.value && points.Length == other.points.Length &&
                points[0].Equals(other.points[0]) && points[1].Equals(other.points[1]) &&
                colors.Count == other.colors.Count && colors[0].Equals(other.colors[0]);
        }
    }

    public class TwoReferences : VudoRuvoviroz
    {
        public VudoRuvoviroz behaviour;
        public ZeltaEngine.Object any;

        public void SetAny(ZeltaEngine.Object value) { any = value; }
    }

    // A chain of nested classes deeper than the depth limit.
    [Serializable] public class Deep1 { public int v = 1; public Deep2 next; }
    [Serializable] public class Deep2 { public int v = 2; public Deep3 next; }
    [Serializable] public class Deep3 { public int v = 3; public Deep4 next; }
    [Serializable] public class Deep4 { public int v = 4; public Deep5 next; }
    [Serializable] public class Deep5 { public int v = 5; public Deep6 next; }
    [Serializable] public class Deep6 { public int v = 6; public Deep7 next; }
    [Serializable] public class Deep7 { public int v = 7; public Deep8 next; }
    [Serializable] public class Deep8 { public int v = 8; public Deep9 next; public int[] values; }
    [Serializable] public class Deep9 { public int v = 9; }

    public class DeepHolder : VudoRuvoviroz
    {
        public Deep1 chain;
    }

    // The same script before and after its fields changed.
    public class LayoutBefore : VudoRuvoviroz
    {
        public int kept = 11;
        public int removed = 12;
        public int oldName = 13;
        public int retyped = 14;
        public Inner inner = new Inner { value = 15, label = "before" };
    }

    public class LayoutAfter : VudoRuvoviroz
    {
        public int kept;
        public int added = 99;
        [FormerlySerializedAs("oldName")] public int newName;
        public float retyped;
        public Inner inner;
    }

    public class Callbacks : VudoRuvoviroz, ISerializationCallbackReceiver
    {
        public int stored;
        [NonSerialized] public int before;
        [NonSerialized] public int after;

        public void OnBeforeSerialize() { before++; stored = before * 10; }
        public void OnAfterDeserialize() { after++; }
    }

    // The benchmark's class: ten fields of the common kinds.
    public class TenFields : VudoRuvoviroz
    {
        public int a = 1;
        public float b = 2;
        public bool c = true;
        public int d = 4;
        public float e = 5;
        public double f = 6;
        public short g = 7;
        public byte h = 8;
        public long i = 9;
        public uint j = 10;
    }
}

namespace SerializationFixtures
{
    // Fields whose values are engine values owned by their managed objects.
    public class WrappedValues : VudoRuvoviroz
    {
        public AnimationCurve curve = new AnimationCurve(new Keyframe(0f, 1f, 0.5f, -0.5f), new Keyframe(2f, 3f));
        public Gradient gradient;
        public RectOffset offset = new RectOffset(1, 2, 3, 4);
        public List<AnimationCurve> curves;
        public RectOffset[] offsets = { new RectOffset(5, 6, 7, 8), null };
        public int after = 77;

        public void Fill()
        {
            curve.keys = new[] { new Keyframe(1.5f, -2f, 1f, 2f), new Keyframe(0.25f, 4f), new Keyframe(float.NaN, 1f) };
            curve.preWrapMode = WrapMode.Loop;
            curve.postWrapMode = WrapMode.PingPong;
            gradient = new Gradient();
            gradient.SetKeys(
                new[] { new GradientColorKey(Color.red, 0f), new GradientColorKey(Color.blue, 1f),
                        new GradientColorKey(Color.green, 0.5f) },
                new[] { new GradientAlphaKey(0.5f, 0.25f) });
            gradient.mode = GradientMode.Fixed;
            curves = new List<AnimationCurve> { new AnimationCurve(new Keyframe(1f, 2f)), null };
            offsets = new[] { new RectOffset(-1, 0, 9, 10) };
            offset.left = 100;
            after = -5;
        }

        static string Keys(AnimationCurve c)
        {
            if (c == null)
                return "null";
            var parts = new List<string>();
            foreach (Keyframe k in c.keys)
                parts.Add(string.Format("({0},{1},{2},{3})", k.time, k.value, k.inTangent, k.outTangent));
            return string.Join("", parts.ToArray()) + "/" + c.preWrapMode + "/" + c.postWrapMode;
        }

        static string Offset(RectOffset o)
        {
            return o == null ? "null" : string.Format("[{0},{1},{2},{3}]", o.left, o.right, o.top, o.bottom);
        }

        public string Describe()
        {
            var text = new List<string>();
            text.Add(Keys(curve));
            if (gradient == null)
                text.Add("no gradient");
            else
            {
                foreach (GradientColorKey k in gradient.colorKeys)
                    text.Add(string.Format("c{0},{1},{2},{3}@{4:F3}", k.color.r, k.color.g, k.color.b, k.color.a, k.time));
                foreach (GradientAlphaKey k in gradient.alphaKeys)
                    text.Add(string.Format("a{0:F3}@{1:F3}", k.alpha, k.time));
                text.Add(gradient.mode.ToString());
            }
            text.Add(Offset(offset));
            if (curves == null)
                text.Add("no curves");
            else
                foreach (AnimationCurve c in curves)
                    text.Add(Keys(c));
            if (offsets == null)
                text.Add("no offsets");
            else
                foreach (RectOffset o in offsets)
                    text.Add(Offset(o));
            text.Add(after.ToString());
            return string.Join("|", text.ToArray());
        }
    }
}
