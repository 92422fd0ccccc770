#pragma once
// The handles of the managed runtime, as the rest of the engine sees them: opaque pointers. The
// typedefs are the runtime's own (its headers declare the same names), so code that includes both
// sees one type.
#include <cstdint>

typedef struct _MonoClass MonoClass;
typedef struct _MonoObject MonoObject;
typedef struct _MonoImage MonoImage;
typedef struct _MonoAssembly MonoAssembly;
typedef struct _MonoMethod MonoMethod;
typedef struct _MonoString MonoString;
typedef struct _MonoArray MonoArray;
typedef struct _MonoException MonoException;
typedef struct _MonoDomain MonoDomain;
typedef struct _MonoClassField MonoClassField;

using ScriptingClassPtr = MonoClass*;
using ScriptingObjectPtr = struct ScriptingObject*;
using ScriptingExceptionPtr = MonoObject*;

// A managed method, or "absent" (the null method). The flag byte is free for the caller.
struct ScriptingMethodMono
{
    MonoMethod* method = nullptr;
    uint8_t flags = 0;

    static const ScriptingMethodMono Null;

    bool IsNull() const { return method == nullptr; }
    explicit operator bool() const { return method != nullptr; }
    bool operator==(const ScriptingMethodMono& other) const { return method == other.method; }
};
inline constexpr ScriptingMethodMono kNullScriptingMethod{};
inline const ScriptingMethodMono ScriptingMethodMono::Null{};

// The engine object of Object.h and a managed object are two views of one pointer value.
inline MonoObject* ToMonoObject(ScriptingObjectPtr object)
{
    return reinterpret_cast<MonoObject*>(object);
}
inline ScriptingObjectPtr ToScriptingObject(MonoObject* object)
{
    return reinterpret_cast<ScriptingObjectPtr>(object);
}
