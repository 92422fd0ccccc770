#pragma once
// Managed instances of the serialization fixtures, written and read through the engine's transfer
// functions as the fields of a script would be.
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/Serialization/ManagedFieldAccess.h"
#include "Runtime/Mono/Serialization/TransferScriptInstance.h"
#include "Runtime/Scripting/CoreScriptingClasses.h"
#include "Runtime/Scripting/ScriptingInvocation.h"
#include "Runtime/Scripting/ScriptingObjectAccess.h"
#include "Runtime/Scripting/ScriptingThreadAttach.h"
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Tests/Runtime/Mono/MonoTestSupport.h"
#include "Tests/Runtime/Serialize/SerializeTestSupport.h"

inline constexpr const char* kSerializationFixtures = "SerializationFixtures.dll";

inline MonoClass* SerializationFixtureClass(const char* name)
{
    return EnsureMonoForTests().GetMonoClassWithAssemblyName(name, "SerializationFixtures",
                                                             kSerializationFixtures);
}

inline MonoObject* NewFixture(const char* className)
{
    return CreateDefaultManagedInstance(SerializationFixtureClass(className));
}

// The managed instance as the value a transfer visits.
struct ScriptFields
{
    MonoObject* instance = nullptr;
    MonoClass* klass = nullptr;
    const MonoScriptCache* cache = nullptr;

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferScriptingObject(transfer, instance, klass, cache);
    }
};

inline ScriptFields FieldsOf(MonoObject* instance, const MonoScriptCache* cache = nullptr)
{
    return ScriptFields{instance, mono_object_get_class(instance), cache};
}

template <bool kSwap = false>
Bytes WriteFields(MonoObject* instance, const MonoScriptCache* cache = nullptr)
{
    ScriptFields fields = FieldsOf(instance, cache);
    return WriteValue<kSwap>(fields);
}

template <bool kSwap = false>
ReadResult ReadFields(const Bytes& bytes, MonoObject* instance, const MonoScriptCache* cache = nullptr)
{
    ScriptFields fields = FieldsOf(instance, cache);
    return ReadValue<kSwap>(bytes, fields);
}

inline void DescribeFields(MonoObject* instance, TypeTree& tree, const MonoScriptCache* cache = nullptr)
{
    ScriptFields fields = FieldsOf(instance, cache);
    GenerateTypeTreeForValue(fields, mono_class_get_name(fields.klass), tree);
}

inline MonoObject* CallMethod(MonoObject* instance, const char* method, void** arguments = nullptr,
                              int parameterCount = 0)
{
    MonoMethod* found =
        mono_class_get_method_from_name(mono_object_get_class(instance), method, parameterCount);
    MonoObject* exception = nullptr;
    MonoObject* result =
        found != nullptr ? mono_runtime_invoke(found, instance, arguments, &exception) : nullptr;
    EXPECT_NE(found, nullptr) << method;
    EXPECT_EQ(exception, nullptr) << method;
    return result;
}

inline std::string CallString(MonoObject* instance, const char* method)
{
    return std::string(
        ScriptingStringToZeltaStr(reinterpret_cast<MonoString*>(CallMethod(instance, method))).c_str());
}

inline MonoClassField* FixtureField(MonoObject* instance, const char* name)
{
    MonoClassField* field = mono_class_get_field_from_name(mono_object_get_class(instance), name);
    EXPECT_NE(field, nullptr) << name;
    return field;
}

template <class T>
T GetFieldValue(MonoObject* instance, const char* name)
{
    T value{};
    if (MonoClassField* field = FixtureField(instance, name))
        mono_field_get_value(instance, field, &value);
    return value;
}

// The runtime takes a reference field's new value as the pointer itself, a value field's by address.
template <class T>
void SetFieldValue(MonoObject* instance, const char* name, T value)
{
    MonoClassField* field = FixtureField(instance, name);
    if (field == nullptr)
        return;
    if constexpr (std::is_pointer_v<T>)
        mono_field_set_value(instance, field, value);
    else
        mono_field_set_value(instance, field, &value);
}

inline std::string GetStringField(MonoObject* instance, const char* name)
{
    MonoString* text = GetFieldValue<MonoString*>(instance, name);
    return text == nullptr ? "<null>" : std::string(ScriptingStringToZeltaStr(text).c_str());
}

// The names of a node's children, in order.
inline std::vector<std::string> ChildNames(const TypeTreeIterator& node)
{
    std::vector<std::string> names;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        names.push_back(child.Name().c_str());
    return names;
}

inline TypeTreeIterator FindChild(const TypeTreeIterator& node, const char* name)
{
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
    {
        if (child.Name() == name)
            return child;
    }
    return TypeTreeIterator();
}

// A thread attached to the runtime for the whole process, as the engine's loading thread is: the
// tests that read on another thread hand it their work instead of attaching a new thread each time.
class AttachedWorker
{
public:
    // Runs `work` on the worker and waits for it.
    void Run(const std::function<void()>& work)
    {
        Start(work);
        Wait();
    }
    // Hands `work` to the worker without waiting (Wait collects it).
    void Start(const std::function<void()>& work)
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Work = work;
        m_Done = false;
        m_Wake.notify_all();
    }
    void Wait()
    {
        std::unique_lock<std::mutex> lock(m_Mutex);
        m_Wake.wait(lock, [this] { return m_Done; });
    }

    // Two of them, for work that must overlap; never destroyed (the threads outlive the tests).
    static AttachedWorker& Get(int index)
    {
        static AttachedWorker* s_Workers[2] = {new AttachedWorker, new AttachedWorker};
        return *s_Workers[index & 1];
    }

private:
    AttachedWorker()
    {
        std::thread(
            [this]
            {
                ScriptingThreadAttachScope attach;
                std::unique_lock<std::mutex> lock(m_Mutex);
                for (;;)
                {
                    m_Wake.wait(lock, [this] { return bool(m_Work); });
                    std::function<void()> work = std::move(m_Work);
                    m_Work = nullptr;
                    lock.unlock();
                    work();
                    lock.lock();
                    m_Done = true;
                    m_Wake.notify_all();
                }
            })
            .detach();
    }

    std::mutex m_Mutex;
    std::condition_variable m_Wake;
    std::function<void()> m_Work;
    bool m_Done = true;
};
