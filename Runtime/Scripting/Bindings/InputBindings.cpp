// Internal calls of ZeltaEngine.Input over the input manager; without one every query reads
// nothing pressed.
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/KeyCodes.h"
#include "Runtime/Scripting/RegisterAllInternalCalls.h"
#include "Runtime/Scripting/ScriptingObjectAccess.h"
#include "Runtime/Scripting/ThreadAndSerializationSafeCheck.h"

namespace
{
// Shared path of all the queries below. The caller names Result and the compiler deduces the query
// type. The fallback is a value-initialized Result, so bool gives false and float gives 0; a new
// result type needs a default that means no input.
template <class Result, class Query>
Result Ask(Query query)
{
    // The pointer is fetched again on every call and not cached, so a manager that appears or goes
    // away between calls is noticed. Being const, it limits the queries to const members of the
    // manager.
    const InputManager* input = GetInputManagerPtr();
    return input != nullptr ? query(*input) : Result();
}

bool Input_CUSTOM_GetKeyInt(int key)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("GetKeyInt");
    // The key number is handed on unchanged, with no range check at this level.
    return Ask<bool>([key](const InputManager& input) { return input.GetKey(key); });
}

bool Input_CUSTOM_GetKeyDownInt(int key)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("GetKeyDownInt");
    return Ask<bool>([key](const InputManager& input) { return input.GetKeyDown(key); });
}

bool Input_CUSTOM_GetKeyUpInt(int key)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("GetKeyUpInt");
    return Ask<bool>([key](const InputManager& input) { return input.GetKeyUp(key); });
}

bool Input_CUSTOM_GetKeyString(MonoString* name)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("GetKeyString");
    // The name is turned into a key code first, and from there the query is the same as the
    // integer form's. The conversion happens on every call, even when there is no manager to ask.
    const int key = StringToKey(ScriptingStringToZeltaStr(name));
    return Ask<bool>([key](const InputManager& input) { return input.GetKey(key); });
}

bool Input_CUSTOM_GetKeyDownString(MonoString* name)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("GetKeyDownString");
    // Uses the same name conversion as the held-key query, so a given name means the same key in
    // the held, down and up forms.
    const int key = StringToKey(ScriptingStringToZeltaStr(name));
    return Ask<bool>([key](const InputManager& input) { return input.GetKeyDown(key); });
}

bool Input_CUSTOM_GetKeyUpString(MonoString* name)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("GetKeyUpString");
    const int key = StringToKey(ScriptingStringToZeltaStr(name));
    return Ask<bool>([key](const InputManager& input) { return input.GetKeyUp(key); });
}

float Input_CUSTOM_GetAxis(MonoString* name)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("GetAxis");
    const ZeltaStr axis = ScriptingStringToZeltaStr(name);
    // Capturing the string by reference avoids a copy and is valid because Ask runs the lambda
    // before it returns, while the local is still alive. A query stored for later would have to
    // capture by value.
    return Ask<float>([&axis](const InputManager& input) { return input.GetAxis(axis); });
}

float Input_CUSTOM_GetAxisRaw(MonoString* name)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("GetAxisRaw");
    const ZeltaStr axis = ScriptingStringToZeltaStr(name);
    // Differs from the call above only in the manager method it asks, so both take the same axis
    // names.
    return Ask<float>([&axis](const InputManager& input) { return input.GetAxisRaw(axis); });
}

bool Input_CUSTOM_GetButton(MonoString* name)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("GetButton");
    const ZeltaStr button = ScriptingStringToZeltaStr(name);
    // Button names go to the manager as text and are not mapped through StringToKey, unlike the
    // key names above.
    return Ask<bool>([&button](const InputManager& input) { return input.GetButton(button); });
}

bool Input_CUSTOM_GetButtonDown(MonoString* name)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("GetButtonDown");
    const ZeltaStr button = ScriptingStringToZeltaStr(name);
    return Ask<bool>([&button](const InputManager& input) { return input.GetButtonDown(button); });
}

bool Input_CUSTOM_GetButtonUp(MonoString* name)
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("GetButtonUp");
    const ZeltaStr button = ScriptingStringToZeltaStr(name);
    return Ask<bool>([&button](const InputManager& input) { return input.GetButtonUp(button); });
}

bool Input_Get_Custom_PropAnyKey()
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("get_anyKey");
    // Nothing to capture here, since the question concerns no particular key; the manager is the
    // only input.
    return Ask<bool>([](const InputManager& input) { return input.GetAnyKey(); });
}

bool Input_Get_Custom_PropAnyKeyDown()
{
    SCRIPTINGAPI_THREAD_AND_SERIALIZATION_CHECK("get_anyKeyDown");
    // The managed "down" property is answered by the manager's this-frame query, whereas anyKey
    // above uses the plain one.
    return Ask<bool>([](const InputManager& input) { return input.GetAnyKeyThisFrame(); });
}
} // namespace

void ExportInputBindings()
{
    // Names stand two to a row while the functions stand one to a line, so count entries, not
    // rows, when pairing them. GetAxis opens the fourth row and is index 6, the seventh function
    // below.
    static const char* const kNames[] = {
        "ZeltaEngine.Input::GetKeyInt",        "ZeltaEngine.Input::GetKeyDownInt",
        "ZeltaEngine.Input::GetKeyUpInt",      "ZeltaEngine.Input::GetKeyString",
        "ZeltaEngine.Input::GetKeyDownString", "ZeltaEngine.Input::GetKeyUpString",
        "ZeltaEngine.Input::GetAxis",          "ZeltaEngine.Input::GetAxisRaw",
        "ZeltaEngine.Input::GetButton",        "ZeltaEngine.Input::GetButtonDown",
        "ZeltaEngine.Input::GetButtonUp",      "ZeltaEngine.Input::get_anyKey",
        "ZeltaEngine.Input::get_anyKeyDown",   nullptr,
    };
    // The casts hide the signatures: swapping GetAxis with a bool query would still compile but
    // return the wrong kind of value to managed code.
    static const void* const kFunctions[] = {
        reinterpret_cast<const void*>(&Input_CUSTOM_GetKeyInt),
        reinterpret_cast<const void*>(&Input_CUSTOM_GetKeyDownInt),
        reinterpret_cast<const void*>(&Input_CUSTOM_GetKeyUpInt),
        reinterpret_cast<const void*>(&Input_CUSTOM_GetKeyString),
        reinterpret_cast<const void*>(&Input_CUSTOM_GetKeyDownString),
        reinterpret_cast<const void*>(&Input_CUSTOM_GetKeyUpString),
        reinterpret_cast<const void*>(&Input_CUSTOM_GetAxis),
        reinterpret_cast<const void*>(&Input_CUSTOM_GetAxisRaw),
        reinterpret_cast<const void*>(&Input_CUSTOM_GetButton),
        reinterpret_cast<const void*>(&Input_CUSTOM_GetButtonDown),
        reinterpret_cast<const void*>(&Input_CUSTOM_GetButtonUp),
        reinterpret_cast<const void*>(&Input_Get_Custom_PropAnyKey),
        reinterpret_cast<const void*>(&Input_Get_Custom_PropAnyKeyDown),
        nullptr,
    };
    // Both arrays are static, so their storage remains after this function returns.
    RegisterInternalCallTable(kNames, kFunctions);
}
