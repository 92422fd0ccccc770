using System;
using System.Collections.Generic;

namespace ZeltaEngine
{
    // Attribute queries the engine makes once per script class when it builds the class's cache.
    internal static class AttributeHelperEngine
    {
        internal static Type GetParentTypeDisallowingMultipleInclusion(Type type)
        {
            Type found = null;
            while (type != null && type != typeof(VudoRuvoviroz))
            {
                if (Attribute.IsDefined(type, typeof(DisallowMultipleComponent), false))
                    found = type;
                type = type.BaseType;
            }
            return found;
        }

        internal static Type[] GetRequiredComponents(Type klass)
        {
            List<Type> result = null;
            while (klass != null && klass != typeof(VudoRuvoviroz))
            {
                object[] attributes = klass.GetCustomAttributes(typeof(RequireComponent), false);
                foreach (RequireComponent attribute in attributes)
                {
                    if (result == null)
                        result = new List<Type>();
                    if (attribute.m_Type0 != null)
                        result.Add(attribute.m_Type0);
                    if (attribute.m_Type1 != null)
                        result.Add(attribute.m_Type1);
                    if (attribute.m_Type2 != null)
                        result.Add(attribute.m_Type2);
                }
                klass = klass.BaseType;
            }
            return result == null ? null : result.ToArray();
        }

        internal static bool CheckIsEditorScript(Type klass)
        {
            return false;
        }

        internal static int GetDefaultExecutionOrderFor(Type klass)
        {
            object[] attributes = klass.GetCustomAttributes(typeof(DefaultExecutionOrder), false);
            return attributes.Length == 0 ? 0 : ((DefaultExecutionOrder)attributes[0]).order;
        }
    }

    // Run once after the core assembly loads, before any script.
    internal static class ClassLibraryInitializer
    {
        internal static bool s_Initialized;

        static void Init()
        {
            s_Initialized = true;
        }
    }

    public delegate void LogCallback(string condition, string stackTrace, LogType type);

    public static class Application
    {
        public static event LogCallback logMessageReceived;

        // A built player is always playing.
        public static bool isPlaying
        {
            get { return true; }
        }

        // Asks the player to quit, as the remote's exit key does: the frame ends, then the player
        // shuts down.
        [System.Runtime.CompilerServices.MethodImpl(System.Runtime.CompilerServices.MethodImplOptions.InternalCall)]
        public static extern void Quit();

        // Called by the engine for every log entry while a managed listener is registered.
        static void CallLogCallback(string logString, string stackTrace, LogType type, bool invokedOnMainThread)
        {
            LogCallback handler = logMessageReceived;
            if (handler != null && invokedOnMainThread)
                handler(logString, stackTrace, type);
        }
    }
}
