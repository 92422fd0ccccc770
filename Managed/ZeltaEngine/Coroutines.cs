using System;
using System.Collections;
using System.Reflection;
using System.Runtime.CompilerServices;
using System.Runtime.InteropServices;

namespace ZeltaEngine
{
    // Yield instructions: what a coroutine waits for.
    public class YieldInstruction
    {
    }

    [StructLayout(LayoutKind.Sequential)]
    public sealed class WaitForSeconds : YieldInstruction
    {
        internal float m_Seconds;

        public WaitForSeconds(float seconds)
        {
            m_Seconds = seconds;
        }
    }

    public sealed class WaitForFixedUpdate : YieldInstruction
    {
    }

    public sealed class WaitForEndOfFrame : YieldInstruction
    {
    }

    // The handle of a running coroutine; the engine owns the native side and frees it on the main
    // thread once both sides are done with it.
    [StructLayout(LayoutKind.Sequential)]
    public sealed class Coroutine : YieldInstruction
    {
        internal IntPtr m_Ptr;

        Coroutine()
        {
        }

        ~Coroutine()
        {
            ReleaseCoroutine(m_Ptr);
        }

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void ReleaseCoroutine(IntPtr ptr);
    }

    public class AsyncOperation : YieldInstruction
    {
        internal IntPtr m_Ptr;
    }

    public class ResourceRequest : AsyncOperation
    {
    }

    public class AssetBundleRequest : AsyncOperation
    {
    }

    public class AssetBundleCreateRequest : AsyncOperation
    {
    }

    // Entry points the engine calls to drive coroutines and reflective message calls.
    internal static class SetupCoroutine
    {
        // A message whose argument does not convert to the method's parameter is delivered
        // reflectively, so the binder may apply the conversions the engine does not know.
        internal static object InvokeMember(object behaviour, string name, object param)
        {
            object[] args = null;
            if (param != null)
                args = new object[] { param };
            return behaviour.GetType().InvokeMember(name,
                BindingFlags.Instance | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.InvokeMethod,
                null, behaviour, args, null, null, null);
        }

        // The result goes through a native flag rather than a boxed return value: no allocation per step.
        internal static void InvokeMoveNext(IEnumerator enumerator, IntPtr returnValueAddress)
        {
            if (returnValueAddress == IntPtr.Zero)
                throw new ArgumentException("Return value address cannot be 0.", "returnValueAddress");
            Marshal.WriteByte(returnValueAddress, enumerator.MoveNext() ? (byte)1 : (byte)0);
        }

        internal static object InvokeStatic(Type klass, string name, object param)
        {
            object[] args = null;
            if (param != null)
                args = new object[] { param };
            return klass.InvokeMember(name,
                BindingFlags.Static | BindingFlags.Public | BindingFlags.NonPublic | BindingFlags.InvokeMethod,
                null, null, args, null, null, null);
        }
    }
}
