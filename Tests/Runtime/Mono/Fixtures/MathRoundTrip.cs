// Managed math the layout tests call with native values and read back as native values.
using ZeltaEngine;

public static class MathRoundTrip
{
    // Every field read by name and written back through the indexers: a field out of place shows.
    public static Matrix4x4 Transpose(Matrix4x4 m)
    {
        Matrix4x4 result = new Matrix4x4();
        for (int row = 0; row < 4; ++row)
            result.SetRow(row, m.GetColumn(row));
        return result;
    }

    public static Vector4 MatrixRow(Matrix4x4 m, int row) { return m.GetRow(row); }
    public static Vector3 Rotate(Quaternion q, Vector3 v) { return q * v; }
    public static Quaternion Multiply(Quaternion a, Quaternion b) { return a * b; }
    public static Quaternion Euler(float x, float y, float z) { return Quaternion.Euler(x, y, z); }
    public static Vector3 EulerAngles(Quaternion q) { return q.eulerAngles; }
    public static Vector2 Swap(Vector2 v) { return new Vector2(v.y, v.x); }
    public static Vector4 ReverseVector4(Vector4 v) { return new Vector4(v.w, v.z, v.y, v.x); }
    public static Color ReverseColor(Color c) { return new Color(c.a, c.b, c.g, c.r); }
    public static Color32 ReverseColor32(Color32 c) { return new Color32(c.a, c.b, c.g, c.r); }
    public static Vector4 Edges(Rect r) { return new Vector4(r.xMin, r.yMin, r.xMax, r.yMax); }
    public static Bounds Grow(Bounds b) { b.Encapsulate(b.max + Vector3.one); return b; }
    public static int Mask(LayerMask mask) { return mask.value << 1; }
}
