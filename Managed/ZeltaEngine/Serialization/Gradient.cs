using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZeltaEngine
{
    [StructLayout(LayoutKind.Sequential)]
    public struct GradientColorKey
    {
        public Color color;
        public float time;

        public GradientColorKey(Color col, float time)
        {
            color = col;
            this.time = time;
        }
    }

    [StructLayout(LayoutKind.Sequential)]
    public struct GradientAlphaKey
    {
        public float alpha;
        public float time;

        public GradientAlphaKey(float alpha, float time)
        {
            this.alpha = alpha;
            this.time = time;
        }
    }

    public enum GradientMode
    {
        Blend = 0,
        Fixed = 1,
    }

    // A colour gradient of up to eight colour and eight alpha keys, kept by the engine's gradient that
    // this object owns.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Gradient
    {
        internal IntPtr m_Ptr;

        public Gradient()
        {
            m_Ptr = Internal_Create();
        }

        ~Gradient()
        {
            Internal_Destroy(m_Ptr);
        }

        public GradientColorKey[] colorKeys
        {
            get
            {
                GradientColorKey[] keys = new GradientColorKey[Internal_GetKeyCount(m_Ptr, 0)];
                for (int i = 0; i < keys.Length; ++i)
                    Internal_GetColorKey(m_Ptr, i, out keys[i]);
                return keys;
            }
            set { Internal_SetColorKeys(m_Ptr, value); }
        }

        public GradientAlphaKey[] alphaKeys
        {
            get
            {
                GradientAlphaKey[] keys = new GradientAlphaKey[Internal_GetKeyCount(m_Ptr, 1)];
                for (int i = 0; i < keys.Length; ++i)
                    Internal_GetAlphaKey(m_Ptr, i, out keys[i]);
                return keys;
            }
            set { Internal_SetAlphaKeys(m_Ptr, value); }
        }

        public GradientMode mode
        {
            get { return (GradientMode)Internal_GetMode(m_Ptr); }
            set { Internal_SetMode(m_Ptr, (int)value); }
        }

        public void SetKeys(GradientColorKey[] colorKeys, GradientAlphaKey[] alphaKeys)
        {
            Internal_SetColorKeys(m_Ptr, colorKeys);
            Internal_SetAlphaKeys(m_Ptr, alphaKeys);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern IntPtr Internal_Create();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Destroy(IntPtr gradient);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_GetKeyCount(IntPtr gradient, int alpha);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_GetColorKey(IntPtr gradient, int index, out GradientColorKey key);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_GetAlphaKey(IntPtr gradient, int index, out GradientAlphaKey key);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_SetColorKeys(IntPtr gradient, GradientColorKey[] keys);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_SetAlphaKeys(IntPtr gradient, GradientAlphaKey[] keys);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_GetMode(IntPtr gradient);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_SetMode(IntPtr gradient, int mode);
    }
}
