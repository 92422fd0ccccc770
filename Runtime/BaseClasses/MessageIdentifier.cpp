/*
 * Builds the global list of messages: each constructor appends its own address, so identifiers
 * must outlive the list's users. GetSortedMessages then copies out the pointers of one group,
 * leaving the registration order untouched.
 */
#include "Runtime/BaseClasses/MessageIdentifier.h"

#include <algorithm>
#include <cstring>

MessageIdentifier::MessageIdentifier(const char* name, int options, const RTTI* parameterType,
                                     const char* scriptParameterName)
    : messageName(name), scriptParameterName(scriptParameterName), parameterType(parameterType),
      options(options)
{
    GetRegisteredMessages().push_back(this);
}

MessageIdentifier::RegisteredMessages& MessageIdentifier::GetRegisteredMessages()
{
    // Function-local: message identifiers of other files register during static initialisation.
    static RegisteredMessages s_Messages;
    return s_Messages;
}

MessageIdentifier::RegisteredMessages MessageIdentifier::GetSortedMessages(bool notificationOnly)
{
    RegisteredMessages result;
    for (MessageIdentifier* message : GetRegisteredMessages())
    {
        if (((message->options & kNotificationOnly) != 0) == notificationOnly)
            result.push_back(message);
    }
    // Compares the text, not the pointers; stable sorting keeps messages of equal name in
    // registration order.
    std::stable_sort(result.begin(), result.end(),
                     [](const MessageIdentifier* a, const MessageIdentifier* b)
                     { return std::strcmp(a->messageName, b->messageName) < 0; });
    return result;
}
