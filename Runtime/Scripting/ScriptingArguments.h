#pragma once
// The typed argument list of a managed call: up to 12 arguments, scalars stored inline. Copies point
// their scalar arguments at their own storage, never at the original's.
#include <cstddef>
#include <cstdint>

#include "Runtime/Scripting/ScriptingTypes.h"

class ScriptingArguments
{
public:
    enum ArgType
    {
        kArgBoolean = 0,
        kArgInt = 1,
        kArgFloat = 2,
        kArgDouble = 3,
        kArgString = 4,
        kArgObject = 5,
        kArgStruct = 6,
        kArgArray = 7,
        kArgEnum = 8,
        kArgInt64 = 9,
        kArgIntPtr = 10,
        kArgUInt64 = 11,
        kArgOutObject = 12,
    };
    static constexpr int kMaxArgs = 12;

    ScriptingArguments() = default;
    ScriptingArguments(const ScriptingArguments& other) { CopyFromOther(other); }
    ScriptingArguments& operator=(const ScriptingArguments& other)
    {
        if (this != &other)
            CopyFromOther(other);
        return *this;
    }

    // Each returns false (and adds nothing) when the list is full.
    bool AddBoolean(bool value);
    bool AddInt(int32_t value);
    bool AddInt64(int64_t value);
    bool AddUInt64(uint64_t value);
    bool AddFloat(float value);
    bool AddDouble(double value);
    bool AddIntPtr(void* value);
    bool AddEnum(int32_t value);
    // Creates the managed string at once.
    bool AddString(const char* value);
    bool AddScriptingString(MonoString* value);
    bool AddObject(MonoObject* value);
    bool AddStruct(void* value);
    bool AddArray(MonoArray* value);
    bool AddOutObject(MonoObject** slot);

    bool GetBooleanAt(int index) const;
    int32_t GetIntAt(int index) const;
    int64_t GetInt64At(int index) const;
    float GetFloatAt(int index) const;
    double GetDoubleAt(int index) const;
    MonoObject* GetObjectAt(int index) const;
    void* GetIntPtrAt(int index) const;

    int GetCount() const { return m_Count; }
    int GetTypeAt(int index) const { return index >= 0 && index < m_Count ? m_Types[index] : -1; }
    // Cuts the list to `count` arguments (never lengthens it).
    void TruncateTo(int count)
    {
        if (count >= 0 && count < m_Count)
            m_Count = count;
    }
    // Same count as the method's parameters, and every object argument an instance of its
    // parameter's class (or null).
    bool CheckArgumentsAgainstMethod(MonoMethod* method) const;
    void CopyFromOther(const ScriptingArguments& other);
    void Clear() { m_Count = 0; }

    // The pointer array the runtime's invoke takes.
    void** InArgs() { return m_Count == 0 ? nullptr : m_Arguments; }

private:
    bool AddScalar(ArgType type, const void* value, size_t size);
    bool AddPointer(ArgType type, void* value);
    bool IsScalar(int type) const;

    union Inline
    {
        uint8_t bytes[8];
        int64_t alignment;
    };
    Inline m_Inline[kMaxArgs] = {};
    void* m_Arguments[kMaxArgs] = {};
    int m_Types[kMaxArgs] = {};
    int m_Count = 0;
};
