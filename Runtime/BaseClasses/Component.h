#pragma once
// The base of everything attachable to a game object. The virtual calls below are how game objects
// drive their components (activation, destruction, messages); the transform and every other
// component class hook in by overriding them.
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/ImmediatePtr.h"
#include "Runtime/Serialize/TransferFunctions/TransferFlags.h"

namespace Zelta
{
class Component : public EditorExtension
{
    ZELTA_DECLARE_OBJECT(Component)
public:
    Component(MemLabelId label, ObjectCreationMode mode) : EditorExtension(label, mode) {}

    // The supported-message bits this component contributes to its game object's mask.
    virtual int CalculateSupportedMessages() { return 0; }
    virtual void SupportedMessagesDidChange(int) {}
    // Called before the component is destroyed, while everything is still intact.
    virtual void WillDestroyComponent() {}
    virtual void Deactivate(DeactivateOperation) {}
    virtual bool HasEnabled() const { return false; }
    virtual bool GetEnabled() const { return true; }
    virtual void SetEnabled(bool enabled);

    // A component is named after its game object; without one, after its class.
    const char* GetName() const override;
    void SetName(const char* name) override;
    void CheckConsistency() override;

    GameObject* GetGameObjectPtr() const { return m_GameObject.Get(); }
    GameObject& GetGameObject() const { return *m_GameObject; }
    // Only for GameObject, which owns the link.
    void SetGameObjectInternal(GameObject* gameObject) { m_GameObject = gameObject; }
    bool IsActive() const;
    // Sends to this component's game object; nothing without one.
    bool SendMessageAny(const MessageIdentifier& message, MessageData& data);

    DECLARE_OBJECT_SERIALIZE()
public:
    // The owner link is left out of in-memory copies: a copy keeps its own game object.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        EditorExtension::Transfer(transfer);
        if (!transfer.IsSerializingForCopy())
            transfer.Transfer(m_GameObject, "m_GameObject", kHideInEditorMask | kStrongPPtrMask);
    }

private:
    ImmediatePtr<GameObject> m_GameObject;
};
} // namespace Zelta
