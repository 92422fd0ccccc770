/*
 * Decides whether an engine call from managed code may run, and words the error when it may not.
 * The thread is tested first, then the serialization flags; misuse under those flags is described
 * with the context that the innermost scope on this thread has set. A mutex-guarded set of class
 * names keeps such reports to one per class, while wrong-thread calls are logged each time.
 */
#include "Runtime/Scripting/ThreadAndSerializationSafeCheck.h"

#include <cstdio>
#include <set>
#include <string>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Scripting/ScriptingExceptions.h"
#include "Runtime/Serialize/SerializationSafetyCheck.h"
#include "Runtime/Threads/CurrentThread.h"
#include "Runtime/Threads/Mutex.h"
#include "Runtime/Utilities/NeverDestroyed.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
// Borrowed, not owned: the context must outlive the scope that set it.
thread_local const ScriptingSafetyContext* t_Context = nullptr;

struct Reported
{
    Mutex mutex;
    std::set<std::string> classes;
};
Reported& GetReported()
{
    static NeverDestroyed<Reported> s_Reported;
    return s_Reported.Get();
}

constexpr const char* kManualNote =
    "\nSee \"Script Serialization\" page in the Zelta Manual for further details.";

bool FirstReportFor(const char* className)
{
    Reported& reported = GetReported();
    Mutex::AutoLock lock(reported.mutex);
    // The insertion is both test and record, so of two threads reporting one class at once only
    // one gets true.
    return reported.classes.insert(className).second;
}
} // namespace

// Each scope remembers the context it replaces, so nested scopes form a stack. They must end in
// reverse order on the thread that created them.
ScriptingSafetyContextScope::ScriptingSafetyContextScope(const ScriptingSafetyContext& context)
    : m_Previous(t_Context)
{
    t_Context = &context;
}

ScriptingSafetyContextScope::~ScriptingSafetyContextScope()
{
    t_Context = m_Previous;
}

const char* FormatWrongThreadError(const char* name, char* buffer, size_t size)
{
    // A name too long for the buffer cuts the text short; the result is still terminated.
    std::snprintf(buffer, size,
                  "%s can only be called from the main thread.\nConstructors and field initializers will be "
                  "executed from the loading thread when loading a scene.\nDon't use this function in the "
                  "constructor or field initializers, instead move initialization code to the Awake or Start "
                  "function.",
                  name);
    return buffer;
}

ScriptingCallCheck ThreadAndSerializationSafeCheck(const char* name)
{
    if (!CurrentThread::IsMainThread())
    {
        // Nothing is thrown here: the caller gets kWrongThread and raises the exception itself.
        char buffer[512];
        ErrorString(FormatWrongThreadError(name, buffer, sizeof(buffer)));
        return ScriptingCallCheck::kWrongThread;
    }
    const uint32_t flags = GetSerializationSafetyFlags();
    if ((flags & (kSerializationSafetyInSerialization | kSerializationSafetyInConstructor)) == 0)
        return ScriptingCallCheck::kAllowed;
    // Misuse outside any context scope falls back to this one object, so all such calls share a
    // single report.
    static const ScriptingSafetyContext s_Unknown;
    const ScriptingSafetyContext& context = t_Context != nullptr ? *t_Context : s_Unknown;
    // The key is the class alone, not the function: once a class is reported for one call, its
    // misuse of a different call is silent too. The result is kReported either way.
    if (!FirstReportFor(context.className))
        return ScriptingCallCheck::kReported;
    ZeltaStr message;
    // When both flags are set the constructor wording wins. The advice then depends on the type:
    // OnEnable for a ScriptableObject, Awake or Start for a behaviour, with the game object named
    // only if the context has one.
    if ((flags & kSerializationSafetyInConstructor) != 0)
    {
        if (context.isScriptableObject)
            message =
                Format("%s is not allowed to be called from a ScriptableObject constructor (or instance "
                       "field initializer), call it in OnEnable instead. Called from ScriptableObject "
                       "'%s'.%s",
                       name, context.className, kManualNote);
        else if (context.gameObjectName[0] != '\0')
            message = Format("%s is not allowed to be called from a VudoRuvoviroz constructor (or instance "
                             "field initializer), call it in Awake or Start instead. Called from "
                             "VudoRuvoviroz '%s' on game object '%s'.%s",
                             name, context.className, context.gameObjectName, kManualNote);
        else
            message = Format("%s is not allowed to be called from a VudoRuvoviroz constructor (or instance "
                             "field initializer), call it in Awake or Start instead. Called from "
                             "VudoRuvoviroz '%s'.%s",
                             name, context.className, kManualNote);
    }
    else if (context.isScriptableObject)
        message = Format("%s is not allowed to be called during serialization, call it from OnEnable "
                         "instead. Called from ScriptableObject '%s'.%s",
                         name, context.className, kManualNote);
    else
        message = Format("%s is not allowed to be called during serialization, call it from Awake or "
                         "Start instead. Called from VudoRuvoviroz '%s' on game object '%s'.%s",
                         name, context.className, context.gameObjectName, kManualNote);
    ErrorString(message);
    return ScriptingCallCheck::kReported;
}

void ThreadAndSerializationSafeCheckRaise(const char* name)
{
    // A plain array, because control does not come back from the raise and nothing here may depend
    // on a destructor running.
    char buffer[512];
    Scripting::RaiseManagedException("System", "ArgumentException",
                                     FormatWrongThreadError(name, buffer, sizeof(buffer)));
}

void ResetThreadAndSerializationSafeCheckReports()
{
    Reported& reported = GetReported();
    Mutex::AutoLock lock(reported.mutex);
    // After this, each class can be reported once more.
    reported.classes.clear();
}
