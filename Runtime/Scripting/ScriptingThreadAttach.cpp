/*
 * Attaches engine threads to the managed runtime for the length of a scope.
 */
#include "Runtime/Scripting/ScriptingThreadAttach.h"

#include "Runtime/Mono/MonoHost.h"
#include "Runtime/Mono/MonoIncludes.h"

bool IsCurrentThreadAttachedToScripting()
{
    // An unattached thread has no domain; asking it for its managed thread would assert.
    return IsMonoInitialized() && mono_domain_get() != nullptr;
}

ScriptingThreadAttachScope::ScriptingThreadAttachScope()
{
    if (!IsMonoInitialized())
        return;
    if (IsCurrentThreadAttachedToScripting())
    {
        m_WasAttached = true;
        return;
    }
    m_Thread = mono_thread_attach(mono_get_root_domain());
    m_Attached = m_Thread != nullptr;
}

ScriptingThreadAttachScope::~ScriptingThreadAttachScope()
{
    // Only a scope that did the attaching detaches, so an inner scope on the same thread leaves
    // the outer one's attachment in place.
    if (m_Attached && IsMonoInitialized())
        mono_thread_detach(static_cast<MonoThread*>(m_Thread));
}
