#pragma once
// Engine threads that run managed code (the loading thread runs the constructors of the scripts it
// reads) must be known to the runtime first: its collector scans only the threads it knows.

// Attaches the calling thread to the root domain for the scope's lifetime, unless it is attached
// already (then the scope leaves it as it is). Does nothing while Mono is not running.
class ScriptingThreadAttachScope
{
public:
    ScriptingThreadAttachScope();
    ~ScriptingThreadAttachScope();
    ScriptingThreadAttachScope(const ScriptingThreadAttachScope&) = delete;
    ScriptingThreadAttachScope& operator=(const ScriptingThreadAttachScope&) = delete;

    bool IsAttached() const { return m_Attached || m_WasAttached; }

private:
    void* m_Thread = nullptr;
    bool m_Attached = false;
    bool m_WasAttached = false;
};

// Whether the calling thread is known to the runtime.
bool IsCurrentThreadAttachedToScripting();
