using System;
using System.Runtime.CompilerServices;

namespace ZeltaEngine
{
    public enum LogType
    {
        Error = 0,
        Assert = 1,
        Warning = 2,
        Log = 3,
        Exception = 4,
    }

    // Writes to the engine's log. Every entry carries the managed stack trace of the caller.
    public static class Debug
    {
        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_Log(int level, string message, Object context);

        [MethodImpl(MethodImplOptions.InternalCall)]
        static extern void Internal_LogException(Exception exception, Object context);

        static string Describe(object message)
        {
            return message == null ? "Null" : message.ToString();
        }

        public static void Log(object message)
        {
            Internal_Log((int)LogType.Log, Describe(message), null);
        }

        public static void Log(object message, Object context)
        {
            Internal_Log((int)LogType.Log, Describe(message), context);
        }

        public static void LogWarning(object message)
        {
            Internal_Log((int)LogType.Warning, Describe(message), null);
        }

        public static void LogWarning(object message, Object context)
        {
            Internal_Log((int)LogType.Warning, Describe(message), context);
        }

        public static void LogError(object message)
        {
            Internal_Log((int)LogType.Error, Describe(message), null);
        }

        public static void LogError(object message, Object context)
        {
            Internal_Log((int)LogType.Error, Describe(message), context);
        }

        public static void LogException(Exception exception)
        {
            Internal_LogException(exception, null);
        }

        public static void LogException(Exception exception, Object context)
        {
            Internal_LogException(exception, context);
        }
    }
}
