#pragma once
// The argument of every message handler: the parameter's type and its value.
#include <cstdint>
#include <cstring>

#include "Runtime/BaseClasses/BaseClassesFwd.h"

struct ScriptingObject;

struct MessageData
{
    const RTTI* type = nullptr;
    // An int, the bits of a float, a bool or an object pointer: widened to hold a 64-bit pointer.
    intptr_t data = 0;
    ScriptingObject* scriptingObjectData = nullptr;

    MessageData() = default;

    void SetInt(const RTTI* intType, int value)
    {
        type = intType;
        data = value;
    }
    void SetFloat(const RTTI* floatType, float value)
    {
        type = floatType;
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof(bits));
        data = static_cast<intptr_t>(bits);
    }
    void SetBool(const RTTI* boolType, bool value)
    {
        type = boolType;
        data = value ? 1 : 0;
    }
    void SetObject(const RTTI* objectType, Object* object)
    {
        type = objectType;
        data = reinterpret_cast<intptr_t>(object);
    }

    int GetInt() const { return static_cast<int>(data); }
    float GetFloat() const
    {
        const uint32_t bits = static_cast<uint32_t>(data);
        float value;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    bool GetBool() const { return data != 0; }
    Object* GetObject() const { return reinterpret_cast<Object*>(data); }
};
