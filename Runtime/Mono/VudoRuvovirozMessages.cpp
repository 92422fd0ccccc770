// Engine messages to scripts: the catch-all handler that turns a native message into a call of the
// script's method of that name, and the supported-message bits the senders test first.
#include "Runtime/BaseClasses/MessageData.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/VudoRuvoviroz.h"
#include "Runtime/Scripting/ScriptingObjectAccess.h"
#include "Runtime/Utilities/StringFormat.h"

// Builds the mask by asking the script cache, for each listed message, whether the script has a
// method for it. Without a managed instance the mask is 0.
int VudoRuvoviroz::CalculateSupportedMessages()
{
    if (GetInstance() == nullptr)
        return 0;
    // The bits the physics, rendering and animation modules test before they bother to send.
    struct MessageBit
    {
        const char* message;
        int bit;
    };
    // Several messages may share a bit, so a set bit does not tell which method exists. A script
    // with OnCollisionEnter and OnTriggerStay gets 2 | 512 = 514; adding OnCollisionExit leaves it
    // at 514.
    static const MessageBit kBits[] = {
        {"OnCollisionEnter", 2},    {"OnCollisionExit", 2},      {"OnCollisionStay", 1},
        {"OnTriggerStay", 512},     {"OnWillRenderObject", 16},  {"OnAnimatorMove", 64},
        {"OnAnimatorIK", 128},      {"OnCollisionEnter2D", 256}, {"OnCollisionExit2D", 256},
        {"OnCollisionStay2D", 256},
    };
    int mask = 0;
    for (const MessageBit& entry : kBits)
    {
        const int messageID = MessageHandler::Get().MessageNameToID(entry.message);
        // A negative ID means the name is not a known message; it must be ruled out before it is
        // used for the cache lookup.
        if (messageID >= 0 && !m_ScriptCache->GetMessageMethod(messageID).IsNull())
            mask |= entry.bit;
    }
    return mask;
}

// Finds the script's method for the message, converts the native payload to one managed argument
// and calls the method. It returns quietly if there is no instance or no method.
void VudoRuvoviroz::HandleNotifications(Object* receiver, int messageID, MessageData& data)
{
    VudoRuvoviroz& behaviour = *static_cast<VudoRuvoviroz*>(receiver);
    if (behaviour.GetInstance() == nullptr)
        return;
    const ScriptingMethodMono method = behaviour.m_ScriptCache->GetMessageMethod(messageID);
    if (method.IsNull())
        return;
    const MessageIdentifier* message = MessageHandler::Get().MessageIDToMessageIdentifier(messageID);
    // Only messages marked kDontSendToDisabled are held back from a disabled behaviour; others
    // still reach it.
    if (message != nullptr && (message->options & MessageIdentifier::kDontSendToDisabled) != 0 &&
        !behaviour.GetEnabled())
        return;

    MonoObject* argument = nullptr;
    // Plain values have to be boxed to travel as an object. Data with neither a type nor a managed
    // object leaves the argument null.
    if (data.type == &ZeltaTypes::NonClassInt)
    {
        int value = data.GetInt();
        argument = mono_value_box(mono_domain_get(), mono_get_int32_class(), &value);
    }
    else if (data.type == &ZeltaTypes::NonClassFloat)
    {
        float value = data.GetFloat();
        argument = mono_value_box(mono_domain_get(), mono_get_single_class(), &value);
    }
    else if (data.type == &ZeltaTypes::NonClassBool)
    {
        MonoBoolean value = data.GetBool();
        argument = mono_value_box(mono_domain_get(), mono_get_boolean_class(), &value);
    }
    else if (data.scriptingObjectData != nullptr)
    {
        argument = ToMonoObject(data.scriptingObjectData);
        void* iterator = nullptr;
        MonoType* parameter = mono_signature_get_params(mono_method_signature(method.method), &iterator);
        MonoClass* parameterClass = parameter != nullptr ? mono_class_from_mono_type(parameter) : nullptr;
        // The payload's class is known only at run time, so it is checked against the method's
        // first parameter. A mismatch is logged and the call dropped. A method without parameters
        // has nothing to compare and goes on to the call.
        if (parameterClass != nullptr &&
            !mono_class_is_assignable_from(parameterClass, mono_object_get_class(argument)))
        {
            ErrorStringObjectID(
                Format("%s couldn't be called because the expected parameter %s doesn't match %s.",
                       mono_method_get_name(method.method), mono_class_get_name(parameterClass),
                       mono_class_get_name(mono_object_get_class(argument))),
                behaviour.GetInstanceID());
            return;
        }
    }
    else if (data.type != nullptr)
    {
        // Whatever type is left by now is taken to be a native object and is passed as its managed
        // counterpart.
        argument = Scripting::ObjectToScriptingObject(data.GetObject());
    }
    behaviour.InvokeMethodOrCoroutineChecked(method, argument);
}

// Does not look at the enabled state, so HandleNotifications may still drop a message that was
// accepted here.
bool VudoRuvoviroz::CanHandleNotifications(Object* receiver, int messageID, MessageData&)
{
    const VudoRuvoviroz& behaviour = *static_cast<VudoRuvoviroz*>(receiver);
    return behaviour.GetInstance() != nullptr &&
           !behaviour.m_ScriptCache->GetMessageMethod(messageID).IsNull();
}
