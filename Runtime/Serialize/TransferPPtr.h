#pragma once
// How object references travel. On disk a reference is a 32-bit "m_FileID" followed by a 64-bit
// "m_PathID". With kTransferPersistentIDs the pair is local to the file and converted from and to an
// instance identifier; without it "m_FileID" carries the raw instance identifier and "m_PathID" is 0.
// The reference walk (RemapPPtrTransfer) sees the instance identifier itself.
#include <cstdint>
#include <type_traits>

#include "Runtime/BaseClasses/ImmediatePtr.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectQueries.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/Serialize/PersistentIDConversion.h"
#include "Runtime/Serialize/SerializeTraits.h"

// True when the caller must store `instanceID` back into its reference.
template <class TransferFunction>
bool TransferPPtrInstanceID(int32_t& instanceID, TransferFunction& transfer)
{
    if constexpr (TransferFunction::IsRemapPPtrTransfer())
    {
        return transfer.RemapInstanceID(instanceID);
    }
    else if (transfer.NeedsInstanceIDRemapping())
    {
        LocalSerializedObjectIdentifier local;
        if constexpr (TransferFunction::IsWritingPPtr())
            local = InstanceIDToLocalSerializedObjectIdentifier(instanceID);
        transfer.Transfer(local.localSerializedFileIndex, "m_FileID");
        transfer.Transfer(local.localIdentifierInFile, "m_PathID");
        if constexpr (TransferFunction::IsReadingPPtr())
            instanceID = LocalSerializedObjectIdentifierToInstanceID(local);
        return TransferFunction::IsReadingPPtr();
    }
    else
    {
        int32_t fileID = instanceID;
        int64_t pathID = 0;
        transfer.Transfer(fileID, "m_FileID");
        transfer.Transfer(pathID, "m_PathID");
        if constexpr (TransferFunction::IsReadingPPtr())
            instanceID = fileID;
        return TransferFunction::IsReadingPPtr();
    }
}

struct PPtrTypeString
{
    explicit PPtrTypeString(const char* className);
    char m_Name[128];
};

// "PPtr<ClassName>", built once per referenced class (classes register before anything transfers).
template <class T>
const char* GetPPtrTypeString()
{
    static const PPtrTypeString s_Name(T::GetTypeStatic()->className);
    return s_Name.m_Name;
}

template <class Pointer>
struct SerializeTraitsForReference
{
    using value_type = Pointer;
    static constexpr bool IsBasicType() { return false; }
    static constexpr bool MightContainPPtr() { return true; }
    static constexpr bool AllowTransferOptimization() { return false; }
    static constexpr size_t kMinimumSerializedSize = 12;
};

template <class T>
struct SerializeTraits<PPtr<T>> : SerializeTraitsForReference<PPtr<T>>
{
    static const char* GetTypeString(const void* = nullptr) { return GetPPtrTypeString<T>(); }

    template <class TransferFunction>
    static void Transfer(PPtr<T>& data, TransferFunction& transfer)
    {
        int32_t instanceID = data.GetInstanceID();
        if (TransferPPtrInstanceID(instanceID, transfer))
            data.SetInstanceID(instanceID);
    }
};

// Read back as the object itself: the owner uses it without lookups.
template <class T>
struct SerializeTraits<ImmediatePtr<T>> : SerializeTraitsForReference<ImmediatePtr<T>>
{
    static const char* GetTypeString(const void* = nullptr) { return GetPPtrTypeString<T>(); }

    template <class TransferFunction>
    static void Transfer(ImmediatePtr<T>& data, TransferFunction& transfer)
    {
        const int32_t oldInstanceID = data.GetInstanceID();
        int32_t instanceID = oldInstanceID;
        if (TransferPPtrInstanceID(instanceID, transfer) && instanceID != oldInstanceID)
        {
            Object* object = nullptr;
            if constexpr (TransferFunction::IsRemapPPtrTransfer())
            {
                object = InstanceIDToObject(instanceID);
            }
            else if (transfer.NeedsInstanceIDRemapping())
            {
                // A reference read from a file: loading its target now would be a read inside a read,
                // which is refused. Its empty shell is made instead, and the load that is running fills
                // it in before anything is woken.
                object = PreallocateObjectFromPersistentManager(instanceID, transfer.IsOnLoadingThread());
            }
            else
            {
                object = InstanceIDToObject(instanceID);
            }
            // The identifier comes from a file, which may name an object of any class: an object that is
            // not a T reads as a missing one rather than being used as a T.
            if constexpr (!std::is_same_v<T, Object>)
            {
                if (object != nullptr && !object->IsDerivedFrom<T>())
                    object = nullptr;
            }
            data = ImmediatePtr<T>(static_cast<T*>(object));
        }
    }
};
