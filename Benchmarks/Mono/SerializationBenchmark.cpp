// Reading 10,000 script instances of a ten-field class from one stream: through the class's cached
// command queue, against copying the same field bytes straight to the field offsets (the ceiling)
// and against setting each field by reflection with mono_field_set_value (what the queues replace).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Benchmarks/Mono/BenchmarkMono.h"
#include "Runtime/Mono/MonoIncludes.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/Serialization/ManagedFieldAccess.h"
#include "Runtime/Mono/Serialization/TransferScriptInstance.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheReader.h"
#include "Runtime/Serialize/SerializationCaching/MemoryCacheWriter.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryRead.h"
#include "Runtime/Serialize/TransferFunctions/StreamedBinaryWrite.h"

namespace
{
// Fills the same managed objects from one in-memory stream in three ways: raw copies to field
// offsets, the engine's transfer using the class's script cache, and one reflection call per
// field. The fixture is built once and shared: it creates the objects, lists the class's fields,
// and writes the objects out to produce the stream. The two hand-written loops walk that stream
// with a cursor and rely on it holding the fields back to back, in listed order, with no padding
// between them.
constexpr size_t kInstanceCount = 10000;

struct Field
{
    MonoClassField* field;
    // Counted from the start of the object, header included, so it is added directly to the object
    // pointer.
    uint32_t offset;
    uint32_t size;
};

struct Fixture
{
    MonoClass* klass = nullptr;
    MonoScriptCache* cache = nullptr;
    // The instances live in a managed array held by a collector handle: the collector does not see
    // native memory.
    MonoArray* instances = nullptr;
    std::vector<Field> fields;
    dynamic_array<uint8_t> bytes{kMemTempAlloc};

    // The three timed loops all fetch their instances through this, so the lookup cost is the same
    // in each.
    MonoObject* Instance(size_t i) const { return mono_array_get(instances, MonoObject*, i); }
};

const Fixture& GetFixture()
{
    static Fixture* s_Fixture = []
    {
        MonoManager* manager = EnsureMonoForBenchmarks();
        if (manager == nullptr)
        {
            std::fprintf(stderr, "Mono did not start\n");
            std::abort();
        }

        Fixture* fixture = new Fixture;
        fixture->klass = manager->GetMonoClassWithAssemblyName("TenFields", "SerializationFixtures",
                                                               "SerializationFixtures.dll");
        if (fixture->klass == nullptr)
            std::abort();
        fixture->cache = FindOrCreateMonoScriptCache(fixture->klass, kScriptCacheFromClass, 0, 0);
        fixture->instances = mono_array_new(mono_domain_get(), mono_get_object_class(), kInstanceCount);
        // The handle is not kept or released, so the array and the instances in it stay alive
        // until the process ends.
        mono_gchandle_new(reinterpret_cast<MonoObject*>(fixture->instances), false);
        for (size_t i = 0; i < kInstanceCount; ++i)
            mono_array_setref(fixture->instances, i, CreateDefaultManagedInstance(fixture->klass));
        void* iterator = nullptr;
        // The iterator must start as null; Mono advances it and returns a null field at the end.
        // The order found here is the order in which the cursor loops consume the stream.
        while (MonoClassField* field = mono_class_get_fields(fixture->klass, &iterator))
        {
            uint32_t alignment = 0;
            const int size = mono_type_size(mono_field_get_type(field), reinterpret_cast<int*>(&alignment));
            fixture->fields.push_back({field, mono_field_get_offset(field), uint32_t(size)});
        }
        // The stream comes from the engine's own writer and the same script cache that the timed
        // read uses, so both sides agree on the layout.
        MemoryCacheWriter sink(fixture->bytes);
        StreamedBinaryWrite<false> writer;
        writer.Init(kNoTransferInstructionFlags, BuildTargetSelection::InMemoryCopy()).InitWrite(sink);
        for (size_t i = 0; i < kInstanceCount; ++i)
            TransferScriptingObject(writer, fixture->Instance(i), fixture->klass, fixture->cache);
        // Must come before the bytes are used: it finishes the cached writer's output, so that the
        // array holds the whole stream.
        writer.GetCachedWriter().CompleteWriting();
        return fixture;
    }();
    return *s_Fixture;
}

void ManagedFieldsBaseline(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        const uint8_t* cursor = fixture.bytes.data();
        for (size_t i = 0; i < kInstanceCount; ++i)
        {
            char* instance = reinterpret_cast<char*>(fixture.Instance(i));
            for (const Field& field : fixture.fields)
            {
                // A plain copy has no write barrier, so this suits only fields that hold no object
                // references. A 4-byte field takes 4 bytes from the stream and moves the cursor on
                // by 4.
                std::memcpy(instance + field.offset, cursor, field.size);
                cursor += field.size;
            }
        }
        // Makes the compiler treat the stores as observed, so it cannot drop a pass that writes
        // the same values again.
        benchmark::ClobberMemory();
    }
}

void ManagedFieldsCommandQueues(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        MemoryCacheReader source(fixture.bytes);
        StreamedBinaryRead<false> reader;
        // The range covers the whole stream, and a new reader each round starts again at the first
        // instance.
        reader.Init(kNoTransferInstructionFlags).InitRead(source, 0, fixture.bytes.size());
        for (size_t i = 0; i < kInstanceCount; ++i)
            TransferScriptingObject(reader, fixture.Instance(i), fixture.klass, fixture.cache);
        reader.GetCachedReader().End();
        benchmark::ClobberMemory();
    }
}

void ManagedFieldsFieldSetValue(benchmark::State& state)
{
    const Fixture& fixture = GetFixture();
    for (auto _ : state)
    {
        const uint8_t* cursor = fixture.bytes.data();
        for (size_t i = 0; i < kInstanceCount; ++i)
        {
            MonoObject* instance = fixture.Instance(i);
            for (const Field& field : fixture.fields)
            {
                // Room for one value of up to 8 bytes; a larger field would overrun it. Mono takes
                // the address of a value-type field's new value, and the local gives it an aligned
                // one wherever the cursor stands.
                uint64_t value = 0;
                std::memcpy(&value, cursor, field.size);
                mono_field_set_value(instance, field.field, &value);
                cursor += field.size;
            }
        }
        benchmark::ClobberMemory();
    }
}
} // namespace

BENCHMARK(ManagedFieldsBaseline)->Name("ManagedFieldsRead10k.Baseline")->Unit(benchmark::kMicrosecond);
BENCHMARK(ManagedFieldsCommandQueues)
    ->Name("ManagedFieldsRead10k.CommandQueues")
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(ManagedFieldsFieldSetValue)
    ->Name("ManagedFieldsRead10k.FieldSetValue")
    ->Unit(benchmark::kMicrosecond);
