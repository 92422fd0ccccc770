/*
 * Answers a component's questions about name, activity and messages through its game object.
 * Without one, the name is the class name, the component is inactive and messages return false.
 * CheckConsistency brings both sides of the owner link into agreement.
 */
#include "Runtime/BaseClasses/Component.h"

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

namespace Zelta
{
ZELTA_DEFINE_OBJECT(Component, Component)

void Component::SetEnabled(bool)
{
    // Reached when a class does not override SetEnabled; it logs and changes no state.
    ErrorStringObjectID(Format("Component of class '%s' does not support SetEnabled calls. Do not call "
                               "SetEnabled on this class.",
                               GetClassName()),
                        GetInstanceID());
}

const char* Component::GetName() const
{
    return m_GameObject ? m_GameObject->GetName() : GetClassName();
}

void Component::SetName(const char* name)
{
    if (m_GameObject)
        m_GameObject->SetName(name);
}

bool Component::IsActive() const
{
    return m_GameObject && m_GameObject->IsActive();
}

bool Component::SendMessageAny(const MessageIdentifier& message, MessageData& data)
{
    return m_GameObject ? m_GameObject->SendMessageAny(message, data) : false;
}

void Component::CheckConsistency()
{
    EditorExtension::CheckConsistency();
    GameObject* gameObject = m_GameObject;
    // A loaded owner link that names an object of another class is no owner; the game object that
    // lists this component restores the link in its own repair.
    if (gameObject != nullptr &&
        !reinterpret_cast<Object*>(gameObject)->IsDerivedFrom(&ZeltaTypes::GameObject))
    {
        m_GameObject = nullptr;
        // Leaving here keeps the GameObject calls below from running on an object of another
        // class.
        return;
    }
    // A negative index means the owner does not list this component. The one-sided link is then
    // completed by adding the component, not cleared.
    if (gameObject == nullptr || gameObject->GetComponentIndex(this) >= 0)
        return;
    ErrorStringObjectID(
        Format("CheckConsistency: GameObject does not reference component %s. Fixing.", GetClassName()),
        GetInstanceID());
    gameObject->AddComponentInternal(this);
}
} // namespace Zelta
