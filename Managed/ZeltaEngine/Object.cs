using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZeltaEngine
{
    // The managed face of an engine object. The engine fills both fields before any constructor runs;
    // the instance identifier is what every call into the engine resolves, so a wrapper whose native
    // object is gone compares equal to null instead of reaching freed memory.
    [StructLayout(LayoutKind.Sequential)]
    public class Object
    {
        internal IntPtr m_CachedPtr;
        internal int m_InstanceID;

        public int GetInstanceID()
        {
            return m_InstanceID;
        }

        public extern string name
        {
            [MethodImpl(MethodImplOptions.InternalCall)]
            get;
            [MethodImpl(MethodImplOptions.InternalCall)]
            set;
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern bool DoesObjectWithInstanceIDExist(int instanceID);

        // Destroys the object after `t` seconds (at the end of this frame's delayed calls for 0); a
        // game object goes with its components and children.
        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void Destroy(Object obj, float t);

        public static void Destroy(Object obj)
        {
            Destroy(obj, 0.0f);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        public static extern void DestroyImmediate(Object obj);

        static bool IsNativeObjectAlive(Object o)
        {
            return o.m_InstanceID != 0 && DoesObjectWithInstanceIDExist(o.m_InstanceID);
        }

        static bool CompareBaseObjects(Object lhs, Object rhs)
        {
            bool lhsNull = ((object)lhs) == null;
            bool rhsNull = ((object)rhs) == null;
            if (rhsNull && lhsNull)
                return true;
            if (rhsNull)
                return !IsNativeObjectAlive(lhs);
            if (lhsNull)
                return !IsNativeObjectAlive(rhs);
            return lhs.m_InstanceID == rhs.m_InstanceID;
        }

        public override bool Equals(object other)
        {
            Object otherAsObject = other as Object;
            if (otherAsObject == null && other != null && !(other is Object))
                return false;
            return CompareBaseObjects(this, otherAsObject);
        }

        public override int GetHashCode()
        {
            return m_InstanceID;
        }

        public override string ToString()
        {
            return name + " (" + GetType().FullName + ")";
        }

        public static implicit operator bool(Object exists)
        {
            return !CompareBaseObjects(exists, null);
        }

        public static bool operator ==(Object x, Object y)
        {
            return CompareBaseObjects(x, y);
        }

        public static bool operator !=(Object x, Object y)
        {
            return !CompareBaseObjects(x, y);
        }
    }
}
