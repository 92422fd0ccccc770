// Inspecting a managed class into a script cache: its kind, its callback methods and their rules.
#include <map>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/MessageIdentifier.h"
#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Scripting/CommonScriptingClasses.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Utilities/StringFormat.h"

namespace
{
ScriptingMethodMono ValidateRenderImage(ScriptingMethodMono, MonoClass*, int32_t);
ScriptingMethodMono ValidateSerializeNetworkView(ScriptingMethodMono, MonoClass*, int32_t);
ScriptingMethodMono ValidateNetworkInstantiate(ScriptingMethodMono, MonoClass*, int32_t);
ScriptingMethodMono ValidateAudioFilterRead(ScriptingMethodMono, MonoClass*, int32_t);

// What FillCommonSlots needs to know about one slot. The position in s_Slots is the slot number,
// so the rows must keep the order of ScriptCacheMethodSlot.
struct MethodSlot
{
    // Null marks a slot that no module has named yet, and FillCommonSlots passes over it.
    const char* name;
    // Null means the method must take no parameters. A validator replaces that check entirely and
    // decides for itself.
    ScriptMethodValidator validator;
    bool mayBeCoroutine;
};

// The common slots; slots 22 to 28 belong to the animator module, which names them when it loads.
MethodSlot s_Slots[kMethodSlotCount] = {
    {"Update", nullptr, false},
    {"LateUpdate", nullptr, false},
    {"FixedUpdate", nullptr, false},
    {"Awake", nullptr, false},
    {"__internalAwake", nullptr, false},
    {"Start", nullptr, true},
    {"Main", nullptr, true},
    {"OnRenderObject", nullptr, false},
    {"OnEnable", nullptr, false},
    {"OnDisable", nullptr, false},
    {"OnDisableINTERNAL", nullptr, false},
    {"Start", nullptr, true},
    {"Main", nullptr, true},
    {"OnRenderImage", ValidateRenderImage, false},
    {"OnDrawGizmos", nullptr, false},
    {"OnGUI", nullptr, false},
    {"OnValidate", nullptr, false},
    {"OnSerializeNetworkView", ValidateSerializeNetworkView, false},
    {"OnNetworkInstantiate", ValidateNetworkInstantiate, false},
    {"OnDestroy", nullptr, false},
    {"OnAudioFilterRead", ValidateAudioFilterRead, false},
    {"OnDidApplyAnimationProperties", nullptr, false},
    {nullptr, nullptr, false},
    {nullptr, nullptr, false},
    {nullptr, nullptr, false},
    {nullptr, nullptr, false},
    {nullptr, nullptr, false},
    {nullptr, nullptr, false},
    {nullptr, nullptr, false},
};

struct DeprecatedMessage
{
    const char* name;
    const char* text;
};
constexpr DeprecatedMessage kDeprecatedMessages[] = {
    {"OnLevelWasLoaded",
     "This message has been deprecated and will be removed in a later version of Zelta.\nAdd a delegate to "
     "SceneManager.sceneLoaded instead to get notifications after scene loading has completed"},
};

const char* ClassName(MonoClass* klass)
{
    return klass != nullptr ? mono_class_get_name(klass) : "";
}

bool IsStaticMethod(MonoMethod* method)
{
    uint32_t implementationFlags = 0;
    return (mono_method_get_flags(method, &implementationFlags) & MONO_METHOD_ATTR_STATIC) != 0;
}

// The signature is walked with an iterator, so index 1 takes two steps from the start. An index
// past the last parameter ends with a null type and so a null class.
MonoClass* ParameterClass(MonoMethod* method, int index)
{
    MonoMethodSignature* signature = mono_method_signature(method);
    void* iterator = nullptr;
    MonoType* type = nullptr;
    for (int i = 0; i <= index; ++i)
        type = mono_signature_get_params(signature, &iterator);
    return type != nullptr ? mono_class_from_mono_type(type) : nullptr;
}

// Compares with the one IEnumerator class, so a method declared to return the generic interface,
// or a class that implements either, is not counted as a coroutine.
bool ReturnsEnumerator(MonoMethod* method)
{
    MonoType* returnType = mono_signature_get_return_type(mono_method_signature(method));
    return returnType != nullptr &&
           mono_class_from_mono_type(returnType) == GetCommonScriptingClasses().iEnumerator;
}

bool IsGeneric(MonoClass* klass)
{
    // Inflated generics are GENERICINST types; open definitions carry the arity mark in their name.
    return mono_type_get_type(mono_class_get_type(klass)) == MONO_TYPE_GENERICINST ||
           std::string(mono_class_get_name(klass)).find('`') != std::string::npos;
}

// The final zero keeps interfaces out of the test. Mono counts a class as a subclass of itself, so
// the base class passes too.
bool DerivesFrom(MonoClass* klass, MonoClass* base)
{
    return klass != nullptr && base != nullptr && mono_class_is_subclass_of(klass, base, 0);
}

ScriptingMethodMono CheckedSlot(ScriptingMethodMono method, MonoClass* klass, int32_t context,
                                const std::vector<MonoClass*>& expected)
{
    return CheckMethodParameters(method.method, klass, expected.data(), int(expected.size()), context)
               ? method
               : ScriptingMethodMono::Null;
}

ScriptingMethodMono ValidateRenderImage(ScriptingMethodMono method, MonoClass* klass, int32_t context)
{
    MonoClass* texture = GetCoreScriptingClasses().renderTexture;
    return CheckedSlot(method, klass, context, {texture, texture});
}

ScriptingMethodMono ValidateSerializeNetworkView(ScriptingMethodMono method, MonoClass* klass,
                                                 int32_t context)
{
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    // Two forms are allowed. Any count other than two is held to the short form, so a method with
    // three parameters is rejected with a message asking for exactly 1.
    if (GetMethodParameterCount(method.method) == 2)
        return CheckedSlot(method, klass, context, {core.bitStream, core.networkMessageInfo});
    return CheckedSlot(method, klass, context, {core.bitStream});
}

ScriptingMethodMono ValidateNetworkInstantiate(ScriptingMethodMono method, MonoClass* klass, int32_t context)
{
    return CheckedSlot(method, klass, context, {GetCoreScriptingClasses().networkMessageInfo});
}

ScriptingMethodMono ValidateAudioFilterRead(ScriptingMethodMono method, MonoClass* klass, int32_t context)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    return CheckedSlot(method, klass, context, {common.floatSingleArray, common.int32});
}

// Instance methods by name: for each name the most derived declaration, and among one class's
// overloads the first declared.
using MethodMap = std::map<std::string, MonoMethod*>;
// The list runs from the class up to its bases and is then read backwards, so that later writes
// win. With Update() and then Update(int) in one class, Update(int) is stored first and Update()
// replaces it; an Update in a base class is stored earlier still and loses.
MethodMap GatherMethods(MonoClass* klass)
{
    std::vector<MonoMethod*> list;
    MonoClass* objectClass = GetCoreScriptingClasses().object;
    for (MonoClass* current = klass; current != nullptr; current = mono_class_get_parent(current))
    {
        void* iterator = nullptr;
        while (MonoMethod* method = mono_class_get_methods(current, &iterator))
            list.push_back(method);
        if (current == objectClass)
            break;
    }
    MethodMap map;
    for (auto it = list.rbegin(); it != list.rend(); ++it)
    {
        // Statics are dropped before the map is written, so a static method in a derived class
        // does not hide an instance method of the same name in a base.
        if (!IsStaticMethod(*it))
            map[mono_method_get_name(*it)] = *it;
    }
    return map;
}

void ReportScriptError(const ZeltaStr& message, int32_t context)
{
    ErrorStringObjectID(message, context);
}

// Puts into each named slot the instance method of that name, if there is one. Start and Main each
// name two slots, so one method fills both. The method table must already be sized, since it is
// written by index.
void FillCommonSlots(MonoScriptCache& cache, const MethodMap& methods, int32_t context)
{
    const char* className = ClassName(cache.klass);
    for (int slot = 0; slot < kMethodSlotCount; ++slot)
    {
        const MethodSlot& rule = s_Slots[slot];
        if (rule.name == nullptr)
            continue;
        auto found = methods.find(rule.name);
        if (found == methods.end())
            continue;
        ScriptingMethodMono method{found->second};
        if (rule.validator != nullptr)
        {
            // A rejected method comes back null and is stored below as such, which equals an empty
            // slot. The null test before ReturnsEnumerator is there for this case.
            method = rule.validator(method, cache.klass, context);
        }
        else if (GetMethodParameterCount(method.method) > 0)
        {
            // Rejected and left empty: a stored method would be called every frame with no arguments.
            ReportScriptError(
                Format("Script error (%s): %s() can not take parameters.", className, rule.name), context);
            continue;
        }
        // Unlike the parameter error above, this one is only logged: the method still goes into
        // its slot.
        if (!method.IsNull() && !rule.mayBeCoroutine && ReturnsEnumerator(method.method))
            ReportScriptError(Format("Script error (%s): %s() can not be a coroutine.", className, rule.name),
                              context);
        cache.methods[size_t(slot)] = method;
    }
}

// Decides whether a message's single parameter fits, trying in order: System.Object takes
// anything, then a class named by the message, then the native type behind the parameter's class.
bool MessageParameterAccepted(const MessageIdentifier& message, MonoClass* parameter)
{
    if (parameter == mono_get_object_class())
        return true;
    if (message.scriptParameterName != nullptr)
    {
        MonoImage* image = GetCommonScriptingClasses().engineImage;
        MonoClass* wanted = image != nullptr
                                ? mono_class_from_name(image, "ZeltaEngine", message.scriptParameterName)
                                : nullptr;
        return wanted != nullptr && parameter == wanted;
    }
    const RTTI* wanted = message.parameterType;
    if (wanted == nullptr)
        return false;
    if (wanted == &ZeltaTypes::NonClassMonoObject)
        return true;
    MonoManager* manager = GetMonoManagerPtr();
    const RTTI* native = manager != nullptr ? manager->NativeTypeForScriptingClass(parameter) : nullptr;
    if (native == nullptr)
        return false;
    // Above this id the native type must be the very same; up to it a derived type will do. An id
    // of 100000 needs an exact match, while 99999 also takes types derived from it.
    if (wanted->persistentTypeID > 99999)
        return native == wanted;
    return native->IsDerivedFrom(wanted);
}

// Each message id owns the entry at kMethodSlotCount + id, where GetMessageMethod looks: id 0 goes
// to 29 and id 5 to 34. A refused method is logged and its entry stays null.
void FillMessageSlots(MonoScriptCache& cache, const MethodMap& methods, int32_t context)
{
    const MessageHandler& handler = MessageHandler::Get();
    const char* className = ClassName(cache.klass);
    for (int id = 0; id < handler.GetMessageCount(); ++id)
    {
        const MessageIdentifier* message = handler.MessageIDToMessageIdentifier(id);
        if (message == nullptr || (message->options & MessageIdentifier::kSendToScripts) == 0)
            continue;
        auto found = methods.find(message->messageName);
        if (found == methods.end())
            continue;
        for (const DeprecatedMessage& deprecated : kDeprecatedMessages)
        {
            if (std::string(deprecated.name) == message->messageName)
                WarningStringObjectID(
                    Format("%s was found on %s\n%s", message->messageName, className, deprecated.text),
                    context);
        }
        MonoMethod* method = found->second;
        const int count = GetMethodParameterCount(method);
        if (count > 1)
        {
            ReportScriptError(
                Format("Script error: %s\nThe message must have 0 or 1 parameters.\nThe message "
                       "will be ignored.",
                       message->messageName),
                context);
            continue;
        }
        // A method without parameters skips these checks and is taken even when the message
        // carries an argument.
        if (count == 1)
        {
            if (message->parameterType == nullptr && message->scriptParameterName == nullptr)
            {
                ReportScriptError(Format("Script error: %s\nThe message may not have any parameters.\nThe "
                                         "message will be ignored.",
                                         message->messageName),
                                  context);
                continue;
            }
            if (!MessageParameterAccepted(*message, ParameterClass(method, 0)))
            {
                const char* typeName = message->parameterType != nullptr ? message->parameterType->className
                                                                         : message->scriptParameterName;
                ReportScriptError(
                    Format("Script error: %s\nThis message parameter has to be of type: %s\nThe "
                           "message will be ignored.",
                           message->messageName, typeName),
                    context);
                continue;
            }
        }
        cache.methods[size_t(kMethodSlotCount + id)] = ScriptingMethodMono{method};
    }
}

// Hands the class's reflection type object to a managed method and takes the number it returns.
// Without that method the order is 0.
int32_t DefaultExecutionOrderFromAttribute(MonoClass* klass)
{
    const ScriptingMethodMono query = GetCoreScriptingClasses().getDefaultExecutionOrderFor;
    if (query.IsNull())
        return 0;
    ScriptingInvocation invocation(query);
    invocation.AddObject(
        reinterpret_cast<MonoObject*>(mono_type_get_object(mono_domain_get(), mono_class_get_type(klass))));
    return invocation.InvokeInt();
}

bool HasAttribute(MonoClass* klass, MonoClass* attribute)
{
    if (attribute == nullptr)
        return false;
    MonoCustomAttrInfo* info = mono_custom_attrs_from_class(klass);
    if (info == nullptr)
        return false;
    // Mono allocates the attribute info and leaves it to the caller, so the answer is kept in a
    // local until the info is freed.
    const bool has = mono_custom_attrs_has_attr(info, attribute) != 0;
    mono_custom_attrs_free(info);
    return has;
}
} // namespace

const char* GetScriptCacheMethodName(int slot)
{
    return slot >= 0 && slot < kMethodSlotCount ? s_Slots[slot].name : nullptr;
}

// Keeps the name pointer as it is, so the string must outlive the table. Register before caches
// are built: FillCommonSlots reads the table once per cache, and a cache made earlier is not
// filled again. Registering a slot a second time replaces its entry.
void RegisterValidateMethodCallback(int slot, ScriptMethodValidator validator, const char* name)
{
    if (slot < kOnStateEnterSlot || slot > kOnStateMachineExitSlot)
    {
        ErrorString(Format("Method slot %d is not a module slot", slot));
        return;
    }
    s_Slots[slot] = MethodSlot{name, validator, false};
}

bool CheckMethodParameters(MonoMethod* method, MonoClass* klass, MonoClass* const* expectedTypes, int count,
                           int32_t errorContextInstanceID)
{
    const char* methodName = method != nullptr ? mono_method_get_name(method) : "";
    if (GetMethodParameterCount(method) != count)
    {
        ReportScriptError(Format("Script error (%s): %s.\nThe function must have exactly %i parameters.\nThe "
                                 "function will be ignored.",
                                 ClassName(klass), methodName, count),
                          errorContextInstanceID);
        return false;
    }
    // The loop stops at the first misfit, and the message then lists all expected types, not just
    // the failing one. With a count of 0 the loop does not run and the method fits.
    bool fits = true;
    for (int i = 0; i < count && fits; ++i)
    {
        MonoClass* parameter = ParameterClass(method, i);
        if (parameter == mono_get_object_class())
            continue;
        // The parameter must be able to hold the expected class, so a base class of it fits too.
        // An expected class that is null fails here, though a System.Object parameter has already
        // passed.
        fits = expectedTypes[i] != nullptr && parameter != nullptr &&
               (parameter == expectedTypes[i] || mono_class_is_assignable_from(parameter, expectedTypes[i]));
    }
    if (fits)
        return true;
    ZeltaStr message = Format("Script error(%s): %s.\n", ClassName(klass), methodName);
    message += "The function parameters have to be of type: ";
    for (int i = 0; i < count; ++i)
    {
        if (i != 0)
            message += " and ";
        message += expectedTypes[i] != nullptr ? mono_class_get_name(expectedTypes[i]) : "(missing class)";
    }
    message += ".\nThe function will be ignored.";
    ReportScriptError(message, errorContextInstanceID);
    return false;
}

MonoScriptCache* CreateMonoScriptCache(MonoClass* klass, int, int32_t errorContextInstanceID,
                                       int32_t executionOrder)
{
    MonoScriptCache* cache = ZELTA_NEW(MonoScriptCache, kMemScriptManager);
    cache->klass = klass;
    const CoreScriptingClasses& core = GetCoreScriptingClasses();
    if (klass == nullptr)
    {
        cache->scriptType = kScriptTypeScriptMissing;
        return cache;
    }
    // The order of these tests matters. C# marks an interface as abstract too, so testing abstract
    // first would never report an interface. A static class is abstract and sealed and ends as
    // abstract. Generic comes before the base class tests, so a generic VudoRuvoviroz is refused
    // instead of accepted.
    const uint32_t flags = mono_class_get_flags(klass);
    if ((flags & MONO_TYPE_ATTR_INTERFACE) != 0)
        cache->scriptType = kScriptTypeClassIsInterface;
    else if ((flags & MONO_TYPE_ATTR_ABSTRACT) != 0)
        cache->scriptType = kScriptTypeClassIsAbstract;
    else if (IsGeneric(klass))
        cache->scriptType = kScriptTypeClassIsGeneric;
    else if (DerivesFrom(klass, core.vudoRuvoviroz))
        cache->scriptType = kScriptTypeVudoRuvovirozDerived;
    else if (DerivesFrom(klass, core.scriptableObject))
        cache->scriptType = kScriptTypeScriptableObjectDerived;
    else
        cache->scriptType = kScriptTypeClassNotDerivedFromVudoRuvovirozOrScriptableObject;
    // A refused class keeps an empty method table, for which GetMethod returns null at any slot,
    // and an execution order of 0 whatever the caller passed.
    if (!IsValidScriptType(cache->scriptType))
        return cache;

    // Sized before both fills, which write by index. With 10 messages there are 39 entries, and
    // message 9 sits in the last, 38. A message registered later lies past the end, and
    // GetMessageMethod gives null for it.
    cache->methods.assign(size_t(kMethodSlotCount + MessageHandler::Get().GetMessageCount()),
                          ScriptingMethodMono::Null);
    const MethodMap methods = GatherMethods(klass);
    FillCommonSlots(*cache, methods, errorContextInstanceID);
    FillMessageSlots(*cache, methods, errorContextInstanceID);
    // Zero means the caller gives no order: 0 with an attribute value of 100 yields 100, while -50
    // yields -50 and the managed query is not run.
    cache->executionOrder = executionOrder != 0 ? executionOrder : DefaultExecutionOrderFromAttribute(klass);
    cache->isStateMachineBehaviour = DerivesFrom(klass, core.stateMachineBehaviour);
    cache->sharedBetweenAnimators = HasAttribute(klass, core.sharedBetweenAnimatorsAttribute);
    return cache;
}
