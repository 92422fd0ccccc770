/*
 * Messages are dispatched through tables indexed by runtime type and message identifier.
 * Initialize numbers the messages and sizes the tables, the classes then register their callbacks,
 * and ResolveCallbacks copies inherited callbacks down and records which type handles which
 * message. The order matters: Initialize discards earlier registrations, and a callback registered
 * after ResolveCallbacks reaches neither derived classes nor the support bits. Sending then takes
 * the receiver's type index and calls either its specific handler or its catch-all callback.
 */
#include "Runtime/BaseClasses/MessageHandler.h"

#include <cstring>

#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/StringFormat.h"

MessageHandler& MessageHandler::Get()
{
    static MessageHandler s_Handler;
    return s_Handler;
}

// Takes the type count as it stands now, so types registered afterwards have no row in the tables
// until this runs again.
void MessageHandler::Initialize(TypeManager& manager, const RTTI* baseType)
{
    m_TypeManager = &manager;
    m_BaseType = baseType;
    m_TypeCount = manager.GetRuntimeTypes().count;
    m_Forwarders.assign(m_TypeCount, Forwarder());
    m_Messages.clear();
    m_NameToID.clear();

    // Byte-wise name order; the first identifier of a name is the one that counts.
    std::map<ZeltaStr, MessageIdentifier*, std::less<>,
             stl_allocator<std::pair<const ZeltaStr, MessageIdentifier*>, kMemTempAllocId>>
        sorted;
    for (MessageIdentifier* message : MessageIdentifier::GetRegisteredMessages())
    {
        if (message->options & MessageIdentifier::kNotificationOnly)
            continue;
        // emplace leaves an existing entry alone, so a repeated name is only compared with its
        // first definition. A conflict is logged, but the first definition stays in force.
        auto inserted = sorted.emplace(message->messageName, message);
        if (inserted.second)
            continue;
        const MessageIdentifier* first = inserted.first->second;
        // Both names must be null or both set before they are compared; the first test keeps
        // strcmp away from a null pointer.
        const bool sameScriptName =
            (first->scriptParameterName == nullptr) == (message->scriptParameterName == nullptr) &&
            (first->scriptParameterName == nullptr ||
             std::strcmp(first->scriptParameterName, message->scriptParameterName) == 0);
        if (first->parameterType != message->parameterType || !sameScriptName)
            ErrorString(
                ZeltaStr("There are conflicting definitions of the message: ") + message->messageName +
                ". The parameter of one message has to be the same across all definitions of that message.");
        else if (first->options != message->options)
            ErrorString(ZeltaStr("There are conflicting options of the message: ") + message->messageName);
    }
    int next = 0;
    // Identifiers follow name order, not registration order: names registered as b, a, b give a =
    // 0 and b = 1.
    for (auto& entry : sorted)
    {
        m_Messages.push_back(*entry.second);
        m_Messages.back().messageID = next;
        m_NameToID.emplace(entry.first, next);
        ++next;
    }
    m_MessageCount = next;
    // Writes the numbers back to the registered objects, duplicates included, because registration
    // and sending read messageID from whichever definition the caller uses. Notification-only
    // messages get -1, which RegisterMessageCallback refuses.
    for (MessageIdentifier* message : MessageIdentifier::GetRegisteredMessages())
        message->messageID = (message->options & MessageIdentifier::kNotificationOnly)
                                 ? -1
                                 : MessageNameToID(message->messageName);
    for (Forwarder& forwarder : m_Forwarders)
    {
        forwarder.handlers.assign(m_MessageCount, nullptr);
        forwarder.parameterTypes.assign(m_MessageCount, nullptr);
        forwarder.inherited.assign(m_MessageCount, false);
    }
}

// Null for a null type and for one outside the tables, which is every type after Cleanup. The
// pointer does not survive another Initialize or Cleanup.
MessageHandler::Forwarder* MessageHandler::GetForwarder(const RTTI* type)
{
    if (type == nullptr || type->derivedFromInfo.typeIndex >= m_Forwarders.size())
        return nullptr;
    return &m_Forwarders[type->derivedFromInfo.typeIndex];
}

// A second registration for the same type and message replaces the first. The parameter type is
// only stored here and is compared in ResolveCallbacks; null there means no comparison.
void MessageHandler::RegisterMessageCallback(const RTTI* type, const MessageIdentifier& message,
                                             MessageCallback callback, const RTTI* parameterType)
{
    Forwarder* forwarder = GetForwarder(type);
    const int id = message.messageID;
    if (forwarder == nullptr || id < 0 || id >= m_MessageCount)
    {
        ErrorString(Format("Cannot register a handler for the message %s: the type or the message is not "
                           "known to the message handler.",
                           message.messageName));
        return;
    }
    forwarder->handlers[id] = callback;
    forwarder->parameterTypes[id] = parameterType;
}

// Sets the callback used where a type has no specific handler. A null `canHandle` means that it
// accepts every message offered, and a type without a table row is ignored without a report.
void MessageHandler::RegisterAllMessagesCallback(const RTTI* type, MessageCallback callback,
                                                 CanHandleMessageCallback canHandle)
{
    if (Forwarder* forwarder = GetForwarder(type))
    {
        forwarder->allMessages = callback;
        forwarder->canHandle = canHandle;
    }
}

// Runs in two passes: inheritance first, then parameter checks and support bits. The checks clear
// handlers, so they must wait until all rows have been copied.
void MessageHandler::ResolveCallbacks()
{
    const RTTI::RuntimeTypeArray& types = m_TypeManager->GetRuntimeTypes();
    // Pre-order indices put every base before its descendants, so copying from the direct base
    // inherits the whole chain.
    for (uint32_t i = 0; i < m_TypeCount && i < types.count; ++i)
    {
        Forwarder& forwarder = m_Forwarders[i];
        const Forwarder* base = GetForwarder(types.types[i]->base);
        if (base == nullptr)
            continue;
        for (int m = 0; m < m_MessageCount; ++m)
        {
            // A class's own handler wins over the inherited one.
            if (forwarder.handlers[m] == nullptr && base->handlers[m] != nullptr)
            {
                forwarder.handlers[m] = base->handlers[m];
                forwarder.parameterTypes[m] = base->parameterTypes[m];
                forwarder.inherited[m] = true;
            }
        }
        // Callback and filter are inherited as a pair, so a class with its own callback is never
        // filtered by its base's function.
        if (forwarder.allMessages == nullptr)
        {
            forwarder.allMessages = base->allMessages;
            forwarder.canHandle = base->canHandle;
        }
    }

    // One bit per pair of type and message, rounded up to whole 32-bit words: 10 types and 7
    // messages need 70 bits, and (70 + 31) / 32 gives 3 words.
    m_Supported.assign((static_cast<size_t>(m_TypeCount) * m_MessageCount + 31) / 32, 0u);
    for (uint32_t t = 0; t < m_TypeCount; ++t)
    {
        Forwarder& forwarder = m_Forwarders[t];
        for (int m = 0; m < m_MessageCount; ++m)
        {
            const MessageIdentifier& message = m_Messages[m];
            // A catch-all callback counts only for messages marked kSendToScripts.
            bool handles =
                forwarder.handlers[m] != nullptr ||
                (forwarder.allMessages != nullptr && (message.options & MessageIdentifier::kSendToScripts));
            const RTTI* expected = forwarder.parameterTypes[m];
            if (forwarder.handlers[m] != nullptr && expected != nullptr && expected != message.parameterType)
            {
                // Reported for the class that registered it, not again for each class inheriting it.
                if (!forwarder.inherited[m])
                    ErrorString(
                        Format("The message: %s in the class with type index: %d uses a parameter type "
                               "that is different from the message's parameter type: %s != %s.",
                               message.messageName, static_cast<int>(t), expected->className,
                               message.parameterType ? message.parameterType->className : "null"));
                // The mismatched handler is dropped and the bit stays clear, so the message does
                // not fall through to a catch-all callback either. Descendants hold their own
                // copies, which are dropped when their rows are reached.
                forwarder.handlers[m] = nullptr;
                handles = false;
            }
            if (handles)
            {
                // The bits of one message lie together, one per type. With 10 types, type 3 and
                // message 4 give bit 43, which is bit 11 of word 1.
                const size_t bit = t + static_cast<size_t>(m) * m_TypeCount;
                m_Supported[bit >> 5] |= 1u << (bit & 31);
            }
        }
    }
}

// Afterwards registrations are refused and identifier lookups return null until Initialize runs
// again.
void MessageHandler::Cleanup()
{
    // Swapped with empty ones, so that the tables' memory goes back too.
    decltype(m_Forwarders)().swap(m_Forwarders);
    decltype(m_Messages)().swap(m_Messages);
    decltype(m_NameToID)().swap(m_NameToID);
    decltype(m_Supported)().swap(m_Supported);
    m_TypeCount = 0;
    m_MessageCount = 0;
}

// A specific handler means yes without asking the receiver. A catch-all callback may depend on the
// individual object, so its filter is asked, with an empty MessageData because no real argument
// exists yet.
bool MessageHandler::WillHandleMessage(Object* receiver, uint32_t typeIndex, int messageID)
{
    if (!HasMessageCallback(typeIndex, messageID))
        return false;
    Forwarder& forwarder = m_Forwarders[typeIndex];
    if (forwarder.handlers[messageID] != nullptr)
        return true;
    if (forwarder.allMessages != nullptr &&
        (m_Messages[messageID].options & MessageIdentifier::kSendToScripts))
    {
        MessageData data;
        return forwarder.canHandle == nullptr || forwarder.canHandle(receiver, messageID, data);
    }
    return false;
}

// At most one callback runs, the specific handler before the catch-all. The filter is not asked
// here, and the type of `data` is not checked.
void MessageHandler::HandleMessage(Object* receiver, uint32_t typeIndex, int messageID, MessageData& data)
{
    if (!HasMessageCallback(typeIndex, messageID))
        return;
    Forwarder& forwarder = m_Forwarders[typeIndex];
    if (MessageCallback handler = forwarder.handlers[messageID])
        handler(receiver, messageID, data);
    else if (forwarder.allMessages != nullptr)
        forwarder.allMessages(receiver, messageID, data);
}

// Gives -1 for a name without a number, including one used only by notification-only messages.
int MessageHandler::MessageNameToID(const char* name) const
{
    auto found = m_NameToID.find(name);
    return found == m_NameToID.end() ? -1 : found->second;
}

// Points into the handler's own copies, so it is valid only until the next Initialize or Cleanup.
const MessageIdentifier* MessageHandler::MessageIDToMessageIdentifier(int messageID) const
{
    return messageID >= 0 && messageID < m_MessageCount ? &m_Messages[messageID] : nullptr;
}

const char* MessageHandler::MessageIDToName(int messageID) const
{
    const MessageIdentifier* message = MessageIDToMessageIdentifier(messageID);
    return message ? message->messageName : nullptr;
}

const RTTI* MessageHandler::MessageIDToParameterType(int messageID) const
{
    const MessageIdentifier* message = MessageIDToMessageIdentifier(messageID);
    return message ? message->parameterType : nullptr;
}

// Demands the exact parameter type; a derived type does not match. For a message without a
// parameter type, `data.type` must be null as well.
bool CheckMessageDataType(int messageID, const MessageData& data)
{
    const MessageIdentifier* message = MessageHandler::Get().MessageIDToMessageIdentifier(messageID);
    return message != nullptr && data.type == message->parameterType;
}

// True means that the receiver's type has a callback for the message and it was dispatched; a
// catch-all's filter is not consulted. Callers unsure of their argument can use
// CheckMessageDataType first.
bool SendMessageDirect(Object& receiver, const MessageIdentifier& message, MessageData& data)
{
    MessageHandler& handler = MessageHandler::Get();
    const uint32_t typeIndex = receiver.GetRuntimeTypeIndex();
    if (!handler.HasMessageCallback(typeIndex, message.messageID))
        return false;
    handler.HandleMessage(&receiver, typeIndex, message.messageID, data);
    return true;
}
