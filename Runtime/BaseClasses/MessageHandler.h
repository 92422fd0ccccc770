#pragma once
// Dispatch of messages to native handlers. Each class registers handlers for the messages it cares
// about; after ResolveCallbacks a (type, message) bit tells whether a receiver handles a message, so
// sending to one that does not costs a single bit test.
#include <cstdint>
#include <map>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/BaseClassesFwd.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/Core/ZeltaStr.h"

using MessageCallback = void (*)(Object* receiver, int messageID, MessageData& data);
using CanHandleMessageCallback = bool (*)(Object* receiver, int messageID, MessageData& data);

class MessageHandler
{
public:
    static MessageHandler& Get();

    // Numbers the registered messages and sizes the forwarders for the registry's types.
    void Initialize(TypeManager& manager, const RTTI* baseType);
    void RegisterMessageCallback(const RTTI* type, const MessageIdentifier& message, MessageCallback callback,
                                 const RTTI* parameterType);
    void RegisterAllMessagesCallback(const RTTI* type, MessageCallback callback,
                                     CanHandleMessageCallback canHandle);
    // Inherits handlers down the hierarchy and builds the bit set; run once after all registrations.
    void ResolveCallbacks();
    void Cleanup();

    bool HasMessageCallback(uint32_t typeIndex, int messageID) const
    {
        if (messageID < 0 || typeIndex >= m_TypeCount || messageID >= m_MessageCount)
            return false;
        const size_t bit = typeIndex + static_cast<size_t>(messageID) * m_TypeCount;
        return (m_Supported[bit >> 5] >> (bit & 31)) & 1u;
    }
    bool WillHandleMessage(Object* receiver, uint32_t typeIndex, int messageID);
    void HandleMessage(Object* receiver, uint32_t typeIndex, int messageID, MessageData& data);

    int MessageNameToID(const char* name) const;
    const char* MessageIDToName(int messageID) const;
    const RTTI* MessageIDToParameterType(int messageID) const;
    const MessageIdentifier* MessageIDToMessageIdentifier(int messageID) const;
    int GetMessageCount() const { return m_MessageCount; }

private:
    struct Forwarder
    {
        std::vector<MessageCallback, stl_allocator<MessageCallback, kMemBaseObjectId>> handlers;
        std::vector<const RTTI*, stl_allocator<const RTTI*, kMemBaseObjectId>> parameterTypes;
        std::vector<bool, stl_allocator<bool, kMemBaseObjectId>> inherited;
        MessageCallback allMessages = nullptr;
        CanHandleMessageCallback canHandle = nullptr;
    };
    Forwarder* GetForwarder(const RTTI* type);

    TypeManager* m_TypeManager = nullptr;
    const RTTI* m_BaseType = nullptr;
    std::vector<Forwarder, stl_allocator<Forwarder, kMemBaseObjectId>> m_Forwarders;
    std::vector<MessageIdentifier, stl_allocator<MessageIdentifier, kMemBaseObjectId>> m_Messages;
    std::map<ZeltaStr, int, std::less<>, stl_allocator<std::pair<const ZeltaStr, int>, kMemBaseObjectId>>
        m_NameToID;
    std::vector<uint32_t, stl_allocator<uint32_t, kMemBaseObjectId>> m_Supported;
    uint32_t m_TypeCount = 0;
    int m_MessageCount = 0;
};

// True when the data carries the message's parameter type.
bool CheckMessageDataType(int messageID, const MessageData& data);
// The same bit test and call as for a game object's components, for one object.
bool SendMessageDirect(Object& receiver, const MessageIdentifier& message, MessageData& data);
