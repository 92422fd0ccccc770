// Script fields read from bytes: the first byte picks a fixture class, the rest is read as its
// stored fields, by the streamed reader and by the safe reader against the class's own type tree.
// Checks that nothing crashes, that no collection is sized beyond what the bytes could hold, and
// that what was read writes out and reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "Fuzz/FuzzObjectTypes.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/Mono/MonoHost.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/Serialization/ManagedFieldAccess.h"
#include "Runtime/Mono/Serialization/TransferScriptInstance.h"
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Runtime/Serialize/SafeBinaryRead.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

namespace
{
void Check(bool condition)
{
    if (!condition)
        std::abort();
}

constexpr const char* kClasses[] = {"AllKinds",   "NullHolders", "EngineStructs", "LayoutAfter",
                                    "DeepHolder", "Selection",   "WrappedValues"};
constexpr size_t kClassCount = sizeof(kClasses) / sizeof(kClasses[0]);

MonoClass* const* FixtureClasses()
{
    static MonoClass* s_Classes[kClassCount] = {};
    static const bool s_Ready = []
    {
        EnsureFuzzObjectTypes();
        ManagerContextInitializeClasses();
        const char* argv[] = {"ManagedFieldsFuzzer"};
        if (!InitializeMonoFromMain({ZELTA_FUZZ_MANAGED_DIR}, nullptr, 1, argv, false))
        {
            std::fprintf(stderr, "Mono did not start\n");
            std::abort();
        }
        InitializeStdConverters();
        MonoManager* manager = static_cast<MonoManager*>(
            Object::Produce(TypeOf<MonoManager>(), 0, kMemBaseObject, kObjectCreateDefault));
        manager->SetAssemblyNames({"ZeltaEngine.dll", "ZeltaEngine-Editor.dll", "SerializationFixtures.dll"});
        SetManagerPtrInContext(ManagerContext::kMonoManager, manager);
        manager->AwakeFromLoad(kAwakeDefault);
        for (size_t i = 0; i < kClassCount; ++i)
        {
            s_Classes[i] = manager->GetMonoClassWithAssemblyName(kClasses[i], "SerializationFixtures",
                                                                 "SerializationFixtures.dll");
            Check(s_Classes[i] != nullptr);
        }
        return true;
    }();
    (void)s_Ready;
    return s_Classes;
}

struct Fields
{
    MonoObject* instance;
    MonoClass* klass;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        TransferScriptingObject(transfer, instance, klass, nullptr);
    }
};

dynamic_array<uint8_t> Write(Fields& fields)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    MemoryCacheWriter sink(bytes);
    StreamedBinaryWrite<false> writer;
    writer.Init(kNoTransferInstructionFlags, BuildTargetSelection::InMemoryCopy()).InitWrite(sink);
    fields.Transfer(writer);
    Check(writer.GetCachedWriter().CompleteWriting());
    return bytes;
}

// False when the reader found the bytes damaged.
bool Read(const dynamic_array<uint8_t>& bytes, Fields& fields)
{
    MemoryCacheReader source(const_cast<dynamic_array<uint8_t>&>(bytes));
    StreamedBinaryRead<false> reader;
    reader.Init(kNoTransferInstructionFlags).InitRead(source, 0, bytes.size());
    fields.Transfer(reader);
    const bool intact = !reader.GetCachedReader().IsOutOfBounds();
    reader.GetCachedReader().End();
    return intact;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    MonoClass* klass = FixtureClasses()[data[0] % kClassCount];
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(data + 1, data + size);

    Fields read{CreateDefaultManagedInstance(klass), klass};
    if (Read(bytes, read))
    {
        // What was read writes out and reads back as the same bytes.
        const dynamic_array<uint8_t> written = Write(read);
        Fields again{CreateDefaultManagedInstance(klass), klass};
        Check(Read(written, again));
        const dynamic_array<uint8_t> rewritten = Write(again);
        Check(written.size() == rewritten.size() &&
              (written.empty() || std::memcmp(written.data(), rewritten.data(), written.size()) == 0));
    }
    // No collection was sized beyond what the input could hold: what it writes back is bounded by
    // the input (each stored byte writes at most three, a malformed UTF-8 byte becoming U+FFFD) plus
    // what a default instance writes (fields the damaged input never reached).
    Fields fresh{CreateDefaultManagedInstance(klass), klass};
    Check(Write(read).size() <= 3 * bytes.size() + Write(fresh).size());

    TypeTree tree;
    Fields layout{CreateDefaultManagedInstance(klass), klass};
    GenerateTypeTreeForValue(layout, mono_class_get_name(klass), tree);
    MemoryCacheReader source(bytes);
    SafeBinaryRead safe;
    safe.Init(tree.Root(), source, 0, bytes.size(), kNoTransferInstructionFlags);
    Fields safeRead{CreateDefaultManagedInstance(klass), klass};
    safe.TransferRoot(safeRead, mono_class_get_name(klass));
    return 0;
}

// Mono keeps its runtime data until the process ends: the leak checker ignores what Mono's own
// library allocated (as the scripting tests do). Nothing of the engine's is suppressed.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libmonoboehm-2.0.so\n";
}
