#pragma once
// A named engine message. Every identifier is a static object appended at start-up to the global
// list; MessageHandler::Initialize numbers them.
#include <cstdint>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/BaseClassesFwd.h"

class MessageIdentifier
{
public:
    enum Options
    {
        kNoOptions = 0,
        kSendToScripts = 1,
        // Not part of the message table: never numbered, never dispatched through it.
        kNotificationOnly = 2,
        kDontSendToDisabled = 4,
    };
    using RegisteredMessages =
        std::vector<MessageIdentifier*, stl_allocator<MessageIdentifier*, kMemBaseObjectId>>;

    MessageIdentifier(const char* name, int options = kNoOptions, const RTTI* parameterType = nullptr,
                      const char* scriptParameterName = nullptr);

    // In registration order.
    static RegisteredMessages& GetRegisteredMessages();
    // The numbered (or, with notificationOnly, the unnumbered) messages in name order.
    static RegisteredMessages GetSortedMessages(bool notificationOnly);

    const char* messageName;
    const char* scriptParameterName;
    int32_t messageID = -1;
    const RTTI* parameterType;
    int32_t options;
};
