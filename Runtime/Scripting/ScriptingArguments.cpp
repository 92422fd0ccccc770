/*
 * Builds the argument list that a managed call hands to the runtime as an array of pointers.
 * Scalars are copied into the list's own eight-byte slots and the array points there, while
 * references, structs and out slots go in as the caller's own pointers. A type tag kept beside
 * each entry tells these two kinds apart when arguments are read back, copied or compared with a
 * method. Entries are appended in parameter order, and the count is the only thing that marks how
 * much of the arrays is in use.
 */
#include "Runtime/Scripting/ScriptingArguments.h"

#include <cstring>

#include "Runtime/Mono/MonoIncludes.h"

// True for the types whose bytes sit in m_Inline. This has to agree with which Add methods go
// through AddScalar: a scalar type left out here would make CopyFromOther keep a pointer into the
// source list, and GetObjectAt would return its bytes as an object.
bool ScriptingArguments::IsScalar(int type) const
{
    switch (type)
    {
    case kArgBoolean:
    case kArgInt:
    case kArgFloat:
    case kArgDouble:
    case kArgEnum:
    case kArgInt64:
    case kArgIntPtr:
    case kArgUInt64:
        return true;
    default:
        return false;
    }
}

// `size` must not exceed the eight bytes of a slot; the callers pass one, four or eight.
bool ScriptingArguments::AddScalar(ArgType type, const void* value, size_t size)
{
    if (m_Count >= kMaxArgs)
        return false;
    // Clears all eight bytes first, because a slot reused after Clear or TruncateTo still holds
    // its old value and a one-byte bool would overwrite only the first byte.
    std::memset(m_Inline[m_Count].bytes, 0, sizeof(m_Inline[m_Count].bytes));
    std::memcpy(m_Inline[m_Count].bytes, value, size);
    m_Arguments[m_Count] = m_Inline[m_Count].bytes;
    m_Types[m_Count] = type;
    ++m_Count;
    return true;
}

// Keeps only the pointer, so whatever it refers to must stay alive until the call has been made.
bool ScriptingArguments::AddPointer(ArgType type, void* value)
{
    if (m_Count >= kMaxArgs)
        return false;
    m_Arguments[m_Count] = value;
    m_Types[m_Count] = type;
    ++m_Count;
    return true;
}

bool ScriptingArguments::AddBoolean(bool value)
{
    // The runtime reads a managed bool as one byte.
    const uint8_t byte = value ? 1 : 0;
    return AddScalar(kArgBoolean, &byte, 1);
}
bool ScriptingArguments::AddInt(int32_t value)
{
    return AddScalar(kArgInt, &value, sizeof(value));
}
bool ScriptingArguments::AddInt64(int64_t value)
{
    return AddScalar(kArgInt64, &value, sizeof(value));
}
bool ScriptingArguments::AddUInt64(uint64_t value)
{
    return AddScalar(kArgUInt64, &value, sizeof(value));
}
bool ScriptingArguments::AddFloat(float value)
{
    return AddScalar(kArgFloat, &value, sizeof(value));
}
bool ScriptingArguments::AddDouble(double value)
{
    return AddScalar(kArgDouble, &value, sizeof(value));
}
bool ScriptingArguments::AddIntPtr(void* value)
{
    return AddScalar(kArgIntPtr, &value, sizeof(value));
}
bool ScriptingArguments::AddEnum(int32_t value)
{
    return AddScalar(kArgEnum, &value, sizeof(value));
}
// A null text becomes a null managed string, not an empty one.
bool ScriptingArguments::AddString(const char* value)
{
    MonoString* string = value == nullptr ? nullptr : mono_string_new(mono_domain_get(), value);
    return AddPointer(kArgString, string);
}
bool ScriptingArguments::AddScriptingString(MonoString* value)
{
    return AddPointer(kArgString, value);
}
bool ScriptingArguments::AddObject(MonoObject* value)
{
    return AddPointer(kArgObject, value);
}
bool ScriptingArguments::AddStruct(void* value)
{
    return AddPointer(kArgStruct, value);
}
bool ScriptingArguments::AddArray(MonoArray* value)
{
    return AddPointer(kArgArray, value);
}
// The runtime receives the address of the caller's variable and the managed method writes its
// result there, so the variable must outlive the call.
bool ScriptingArguments::AddOutObject(MonoObject** slot)
{
    return AddPointer(kArgOutObject, slot);
}

namespace
{
// Returns zero when the index is out of range or the stored type is not exactly `wanted`; nothing
// is converted. After AddEnum(3), GetIntAt(0) gives 0, because the tag is kArgEnum and not
// kArgInt.
template <class T>
T ReadInline(void* const* arguments, const int* types, int count, int index, int wanted)
{
    T value{};
    if (index >= 0 && index < count && types[index] == wanted)
        std::memcpy(&value, arguments[index], sizeof(T));
    return value;
}
} // namespace

bool ScriptingArguments::GetBooleanAt(int index) const
{
    return ReadInline<uint8_t>(m_Arguments, m_Types, m_Count, index, kArgBoolean) != 0;
}
int32_t ScriptingArguments::GetIntAt(int index) const
{
    return ReadInline<int32_t>(m_Arguments, m_Types, m_Count, index, kArgInt);
}
int64_t ScriptingArguments::GetInt64At(int index) const
{
    return ReadInline<int64_t>(m_Arguments, m_Types, m_Count, index, kArgInt64);
}
float ScriptingArguments::GetFloatAt(int index) const
{
    return ReadInline<float>(m_Arguments, m_Types, m_Count, index, kArgFloat);
}
double ScriptingArguments::GetDoubleAt(int index) const
{
    return ReadInline<double>(m_Arguments, m_Types, m_Count, index, kArgDouble);
}
void* ScriptingArguments::GetIntPtrAt(int index) const
{
    return ReadInline<void*>(m_Arguments, m_Types, m_Count, index, kArgIntPtr);
}
// Strings and arrays are returned too, since both are managed objects. Scalars, structs and out
// slots give null because their pointers do not refer to an object.
MonoObject* ScriptingArguments::GetObjectAt(int index) const
{
    if (index < 0 || index >= m_Count || IsScalar(m_Types[index]) || m_Types[index] == kArgOutObject ||
        m_Types[index] == kArgStruct)
        return nullptr;
    return static_cast<MonoObject*>(m_Arguments[index]);
}

void ScriptingArguments::CopyFromOther(const ScriptingArguments& other)
{
    m_Count = other.m_Count;
    for (int i = 0; i < m_Count; ++i)
    {
        m_Types[i] = other.m_Types[i];
        m_Inline[i] = other.m_Inline[i];
        // A scalar points at its own copy: the original may be gone before this list is used.
        m_Arguments[i] = IsScalar(m_Types[i]) ? static_cast<void*>(m_Inline[i].bytes) : other.m_Arguments[i];
    }
}

bool ScriptingArguments::CheckArgumentsAgainstMethod(MonoMethod* method) const
{
    if (method == nullptr)
        return false;
    MonoMethodSignature* signature = mono_method_signature(method);
    if (signature == nullptr || int(mono_signature_get_param_count(signature)) != m_Count)
        return false;
    // The runtime keeps its position in the parameter list here, so the fetch below has to run on
    // every pass, including those that then skip the check.
    void* iterator = nullptr;
    for (int i = 0; i < m_Count; ++i)
    {
        MonoType* parameter = mono_signature_get_params(signature, &iterator);
        if (m_Types[i] != kArgObject || m_Arguments[i] == nullptr)
            continue;
        // Only non-null object arguments are compared by class. Other types are accepted on the
        // count alone, so an int passed for a float parameter is not noticed here.
        MonoClass* parameterClass = mono_class_from_mono_type(parameter);
        if (mono_object_isinst(static_cast<MonoObject*>(m_Arguments[i]), parameterClass) == nullptr)
            return false;
    }
    return true;
}
