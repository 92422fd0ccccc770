using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZeltaEngine
{
    // A float curve; the keys live in the engine's curve that this object owns.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class AnimationCurve
    {
        internal IntPtr m_Ptr;

        public AnimationCurve(params Keyframe[] keys)
        {
            m_Ptr = Internal_Create();
            SetKeys(keys);
        }

        public AnimationCurve()
        {
            m_Ptr = Internal_Create();
        }

        ~AnimationCurve()
        {
            Internal_Destroy(m_Ptr);
        }

        public int length { get { return Internal_GetKeyCount(m_Ptr); } }

        public Keyframe[] keys
        {
            get
            {
                Keyframe[] result = new Keyframe[Internal_GetKeyCount(m_Ptr)];
                for (int i = 0; i < result.Length; ++i)
                    Internal_GetKey(m_Ptr, i, out result[i]);
                return result;
            }
            set { SetKeys(value); }
        }

        public Keyframe this[int index]
        {
            get
            {
                if (index < 0 || index >= length)
                    throw new IndexOutOfRangeException("GetKey");
                Keyframe key;
                Internal_GetKey(m_Ptr, index, out key);
                return key;
            }
        }

        public WrapMode preWrapMode
        {
            get { return (WrapMode)Internal_GetWrapMode(m_Ptr, 0); }
            set { Internal_SetWrapMode(m_Ptr, 0, (int)value); }
        }

        public WrapMode postWrapMode
        {
            get { return (WrapMode)Internal_GetWrapMode(m_Ptr, 1); }
            set { Internal_SetWrapMode(m_Ptr, 1, (int)value); }
        }

        // Keys with an infinite or undefined time or value are dropped; the rest are sorted by time.
        void SetKeys(Keyframe[] keys)
        {
            int count = keys != null ? keys.Length : 0;
            Internal_Resize(m_Ptr, count);
            for (int i = 0; i < count; ++i)
                Internal_SetKey(m_Ptr, i, ref keys[i]);
            Internal_Validate(m_Ptr);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern IntPtr Internal_Create();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Destroy(IntPtr curve);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_GetKeyCount(IntPtr curve);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_GetKey(IntPtr curve, int index, out Keyframe key);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_SetKey(IntPtr curve, int index, ref Keyframe key);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Resize(IntPtr curve, int count);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Validate(IntPtr curve);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_GetWrapMode(IntPtr curve, int post);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_SetWrapMode(IntPtr curve, int post, int mode);
    }
}
