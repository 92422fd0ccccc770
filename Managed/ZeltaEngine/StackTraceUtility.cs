using System;
using System.Diagnostics;
using System.Reflection;
using System.Text;

namespace ZeltaEngine
{
    // Builds the stack traces the engine's log shows: one frame a line, "Class:Method(Parameters)"
    // followed by " (at File:Line)" when the frame has symbols. The engine takes the first located
    // frame of a trace as the file and line of the log entry.
    public static class StackTraceUtility
    {
        static string projectFolder = "";

        internal static void SetProjectFolder(string folder)
        {
            projectFolder = folder == null ? "" : folder.Replace("\\", "/");
        }

        // The caller's trace, without the frames of the engine's own logging plumbing.
        public static string ExtractStackTrace()
        {
            StackTrace trace = new StackTrace(1, true);
            return ExtractFormattedStackTrace(trace);
        }

        static bool IsSystemStacktraceType(MethodBase method)
        {
            Type type = method.DeclaringType;
            if (type == null)
                return false;
            string name = type.ToString();
            return name.StartsWith("ZeltaEngine.Debug") || name.StartsWith("ZeltaEngine.StackTraceUtility") ||
                   name.StartsWith("ZeltaEngine.SetupCoroutine") || name.StartsWith("System.Diagnostics");
        }

        internal static string ExtractFormattedStackTrace(StackTrace trace)
        {
            StringBuilder text = new StringBuilder(255);
            for (int i = 0; i < trace.FrameCount; i++)
            {
                StackFrame frame = trace.GetFrame(i);
                MethodBase method = frame.GetMethod();
                if (method == null || IsSystemStacktraceType(method))
                    continue;
                Type classType = method.DeclaringType;
                if (classType == null)
                    continue;
                if (classType.Namespace != null && classType.Namespace.Length != 0)
                {
                    text.Append(classType.Namespace);
                    text.Append(".");
                }
                text.Append(classType.Name);
                text.Append(":");
                text.Append(method.Name);
                text.Append("(");
                ParameterInfo[] parameters = method.GetParameters();
                for (int j = 0; j < parameters.Length; j++)
                {
                    if (j != 0)
                        text.Append(", ");
                    text.Append(parameters[j].ParameterType.Name);
                }
                text.Append(")");
                string file = frame.GetFileName();
                if (file != null && file.Length != 0)
                {
                    file = file.Replace("\\", "/");
                    if (projectFolder.Length != 0 && file.StartsWith(projectFolder))
                        file = file.Substring(projectFolder.Length);
                    text.Append(" (at ");
                    text.Append(file);
                    text.Append(":");
                    text.Append(frame.GetFileLineNumber().ToString());
                    text.Append(")");
                }
                text.Append("\n");
            }
            return text.ToString();
        }

        // Called by the engine for every exception it logs. Inner exceptions follow their outer one.
        internal static void ExtractStringFromExceptionInternal(object exceptionObject, out string message,
                                                                out string stackTrace)
        {
            if (exceptionObject == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with null exception");
            Exception exception = exceptionObject as Exception;
            if (exception == null)
                throw new ArgumentException("ExtractStringFromExceptionInternal called with an exception that was not of type System.Exception");

            StringBuilder traceText = new StringBuilder(512);
            message = "";
            while (exception != null)
            {
                string described = exception.GetType().Name;
                if (exception.Message != null && exception.Message.Trim().Length != 0)
                    described += ": " + exception.Message;
                if (message.Length == 0)
                    message = described;
                else
                    traceText.Append("Rethrow as " + described + "\n");
                traceText.Append(ExtractFormattedStackTrace(new StackTrace(exception, true)));
                exception = exception.InnerException;
            }
            stackTrace = traceText.ToString();
        }

        internal static string PostprocessStacktrace(string oldString, bool stripEngineInternalInformation)
        {
            if (oldString == null)
                return String.Empty;
            string[] lines = oldString.Split('\n');
            StringBuilder text = new StringBuilder(oldString.Length);
            foreach (string line in lines)
            {
                string trimmed = line.Trim();
                if (trimmed.Length == 0)
                    continue;
                if (stripEngineInternalInformation && trimmed.StartsWith("ZeltaEngine.SetupCoroutine"))
                    continue;
                text.Append(trimmed);
                text.Append("\n");
            }
            return text.ToString();
        }
    }
}
