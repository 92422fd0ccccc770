using System;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZeltaEngine
{
    // Insets of a rectangle's edges in pixels, kept by the engine's offsets that this object owns.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class RectOffset
    {
        internal IntPtr m_Ptr;

        public RectOffset()
        {
            m_Ptr = Internal_Create();
        }

        public RectOffset(int left, int right, int top, int bottom) : this()
        {
            this.left = left;
            this.right = right;
            this.top = top;
            this.bottom = bottom;
        }

        ~RectOffset()
        {
            Internal_Destroy(m_Ptr);
        }

        public int left { get { return Internal_Get(m_Ptr, 0); } set { Internal_Set(m_Ptr, 0, value); } }
        public int right { get { return Internal_Get(m_Ptr, 1); } set { Internal_Set(m_Ptr, 1, value); } }
        public int top { get { return Internal_Get(m_Ptr, 2); } set { Internal_Set(m_Ptr, 2, value); } }
        public int bottom { get { return Internal_Get(m_Ptr, 3); } set { Internal_Set(m_Ptr, 3, value); } }
        public int horizontal { get { return left + right; } }
        public int vertical { get { return top + bottom; } }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern IntPtr Internal_Create();
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Destroy(IntPtr offset);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern int Internal_Get(IntPtr offset, int edge);
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Set(IntPtr offset, int edge, int value);
    }
}
