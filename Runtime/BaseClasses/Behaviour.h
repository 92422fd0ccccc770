#pragma once
// A component with an enabled switch. It is "added" (to the behaviour managers that call Update and
// friends) exactly while it is enabled and its game object is active.
#include <cstdint>

#include "Runtime/BaseClasses/Component.h"

class Behaviour : public Zelta::Component
{
    ZELTA_DECLARE_OBJECT(Behaviour)
public:
    Behaviour(MemLabelId label, ObjectCreationMode mode) : Zelta::Component(label, mode) {}

    virtual void Update() {}
    virtual void FixedUpdate() {}
    virtual void LateUpdate() {}
    virtual void AddToManager() {}
    virtual void RemoveFromManager() {}

    bool HasEnabled() const override { return true; }
    bool GetEnabled() const override { return m_Enabled != 0; }
    void SetEnabled(bool enabled) override;
    void Deactivate(DeactivateOperation operation) override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;
    void Reset() override;

    bool IsAddedToManager() const { return m_IsAdded; }

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        Zelta::Component::Transfer(transfer);
        transfer.Transfer(m_Enabled, "m_Enabled");
        transfer.Align();
    }

private:
    void UpdateEnabledState(bool active);

    uint8_t m_Enabled = 1;
    bool m_IsAdded = false;
};
