using System;
using System.Runtime.InteropServices;

namespace ZeltaEngine
{
    // An axis-aligned box kept as centre and extents (half the size), as the engine keeps it.
    [StructLayout(LayoutKind.Sequential)]
    public struct Bounds : IEquatable<Bounds>
    {
        Vector3 m_Center;
        Vector3 m_Extents;

        public Bounds(Vector3 center, Vector3 size)
        {
            m_Center = center;
            m_Extents = size * 0.5f;
        }

        public Vector3 center { get { return m_Center; } set { m_Center = value; } }
        public Vector3 extents { get { return m_Extents; } set { m_Extents = value; } }
        public Vector3 size { get { return m_Extents * 2f; } set { m_Extents = value * 0.5f; } }
        public Vector3 min { get { return m_Center - m_Extents; } }
        public Vector3 max { get { return m_Center + m_Extents; } }

        public void SetMinMax(Vector3 min, Vector3 max)
        {
            m_Extents = (max - min) * 0.5f;
            m_Center = min + m_Extents;
        }

        public void Encapsulate(Vector3 point)
        {
            SetMinMax(Vector3.Min(min, point), Vector3.Max(max, point));
        }

        public bool Contains(Vector3 point)
        {
            Vector3 low = min, high = max;
            return point.x >= low.x && point.x <= high.x && point.y >= low.y && point.y <= high.y &&
                point.z >= low.z && point.z <= high.z;
        }

        public bool Intersects(Bounds other)
        {
            return min.x <= other.max.x && max.x >= other.min.x && min.y <= other.max.y && max.y >= other.min.y &&
                min.z <= other.max.z && max.z >= other.min.z;
        }

        public static bool operator ==(Bounds a, Bounds b) { return a.center == b.center && a.extents == b.extents; }
        public static bool operator !=(Bounds a, Bounds b) { return !(a == b); }

        public bool Equals(Bounds other) { return center.Equals(other.center) && extents.Equals(other.extents); }
        public override bool Equals(object other) { return other is Bounds && Equals((Bounds)other); }
        public override int GetHashCode() { return center.GetHashCode() ^ (extents.GetHashCode() << 2); }
        public override string ToString() { return String.Format("Center: {0}, Extents: {1}", m_Center, m_Extents); }
    }
}
