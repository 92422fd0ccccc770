#pragma once
// The managed start-up methods (manager slot 19): static methods of the game's and the engine's
// assemblies that run before and after the first objects of a loaded scene wake. This record names
// them; calling them is the scripting layer's, which hands its invoker to
// SetRuntimeInitializeOnLoadInvoker.
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/Core/ZeltaStr.h"

class RuntimeInitializeOnLoadManager : public GlobalGameManager
{
    ZELTA_DECLARE_OBJECT(RuntimeInitializeOnLoadManager)
public:
    struct ClassInfo
    {
        int m_AssemblyNameIndex = 0;
        int m_NamespaceIndex = 0;
        ZeltaStr m_ClassName;
        int m_NumOfMethods = 0;
        int m_MethodIndex = 0;
        bool m_IsZeltaClass = false;

        static const char* GetTypeString() { return "ClassInfo"; }

        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_AssemblyNameIndex, "m_AssemblyNameIndex");
            transfer.Transfer(m_NamespaceIndex, "m_NamespaceIndex");
            transfer.Transfer(m_ClassName, "m_ClassName");
            transfer.Transfer(m_NumOfMethods, "m_NumOfMethods");
            transfer.Transfer(m_MethodIndex, "m_MethodIndex");
            transfer.Transfer(m_IsZeltaClass, "m_IsZeltaClass");
            transfer.Align();
        }
    };
    struct ClassMethodInfo
    {
        int m_ClassIndex = 0;
        ZeltaStr m_MethodName;
        int m_OrderNumber = 0;

        static const char* GetTypeString() { return "ClassMethodInfo"; }

        template <class TransferFunction>
        void Transfer(TransferFunction& transfer)
        {
            transfer.Transfer(m_ClassIndex, "m_ClassIndex");
            transfer.Transfer(m_MethodName, "m_MethodName");
            transfer.Transfer(m_OrderNumber, "m_OrderNumber");
        }
    };
    using StringList = std::vector<ZeltaStr, stl_allocator<ZeltaStr, kMemSettingsId>>;
    using IntList = std::vector<int, stl_allocator<int, kMemSettingsId>>;
    using ClassInfos = std::vector<ClassInfo, stl_allocator<ClassInfo, kMemSettingsId>>;
    using MethodInfos = std::vector<ClassMethodInfo, stl_allocator<ClassMethodInfo, kMemSettingsId>>;

    static constexpr int kRecordVersion = 1;

    RuntimeInitializeOnLoadManager(MemLabelId label, ObjectCreationMode mode);

    static void InitializeClass();
    static void CleanupClass();

    // Calls each method of `order` (indices into the method list) in order through the invoker.
    // Entries whose indices lead outside the lists are reported and skipped.
    void ExecuteInitializeOnLoad(const IntList& order) const;
    // The two awake-list functions: for scene loading modes 2 and 4 only.
    void ExecuteBeforeSceneAwake(int loadingMode) const;
    void ExecuteAfterSceneAwake(int loadingMode) const;

    StringList m_AssemblyNames;
    StringList m_NamespaceNames;
    ClassInfos m_ClassInfos;
    MethodInfos m_ClassMethodInfos;
    IntList m_BeforeZeltaMethodExecutionOrders;
    IntList m_AfterZeltaMethodExecutionOrders;
    IntList m_BeforeMethodExecutionOrders;
    IntList m_AfterMethodExecutionOrders;

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        GlobalGameManager::Transfer(transfer);
        transfer.SetVersion(kRecordVersion);
        transfer.Transfer(m_AssemblyNames, "m_AssemblyNames");
        transfer.Transfer(m_NamespaceNames, "m_NamespaceNames");
        transfer.Transfer(m_ClassInfos, "m_ClassInfos");
        transfer.Transfer(m_ClassMethodInfos, "m_ClassMethodInfos");
        transfer.Transfer(m_BeforeZeltaMethodExecutionOrders, "m_BeforeZeltaMethodExecutionOrders");
        transfer.Transfer(m_AfterZeltaMethodExecutionOrders, "m_AfterZeltaMethodExecutionOrders");
        transfer.Transfer(m_BeforeMethodExecutionOrders, "m_BeforeMethodExecutionOrders");
        transfer.Transfer(m_AfterMethodExecutionOrders, "m_AfterMethodExecutionOrders");
    }
};

// Calls one managed static method by assembly, namespace, class and method name, with no arguments.
// A class or method that cannot be found is skipped without a message.
using RuntimeInitializeOnLoadInvoker = void (*)(const char* assembly, const char* nameSpace,
                                                const char* className, const char* methodName);
void SetRuntimeInitializeOnLoadInvoker(RuntimeInitializeOnLoadInvoker invoker);

RuntimeInitializeOnLoadManager* GetRuntimeInitializeOnLoadManagerPtr();
