// Dereferencing a persistent pointer against the raw identifier-map lookup underneath it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <vector>

#include "Runtime/BaseClasses/InstanceIDMap.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/Registration/RegisterAllClasses.h"

namespace
{
// The smallest concrete object type to point at. s_Type is filled in by the registration in
// LookupOrder, which therefore has to run before an instance is created.
class BenchmarkObject : public NamedObject
{
public:
    static inline RTTI s_Type;
    static const RTTI* GetTypeStatic() { return &s_Type; }
    const RTTI* GetTypeInfoVirtualInternal() const override { return &s_Type; }
    BenchmarkObject(MemLabelId label, ObjectCreationMode mode) : NamedObject(label, mode) {}
};

constexpr int kObjectCount = 20000;

// Registers the type, creates the objects and returns their ids shuffled. This happens once, and
// the fixed seed gives both benchmarks the same scattered order. The objects are not destroyed
// here, so the ids stay usable for the second benchmark.
const std::vector<int32_t>& LookupOrder()
{
    static const std::vector<int32_t> ids = []
    {
        // The engine classes come first, since the new type names NamedObject's RTTI as its base.
        // Types are initialized before the first object is created.
        RegisterAllClasses();
        TypeRegistrationDesc desc;
        desc.type = &BenchmarkObject::s_Type;
        desc.init.base = const_cast<RTTI*>(TypeOf<NamedObject>());
        desc.init.className = "BenchmarkObject";
        desc.init.persistentTypeID = 2001;
        desc.init.size = sizeof(BenchmarkObject);
        desc.init.factory = &ProduceObjectInstance<BenchmarkObject>;
        TypeManager::Get().RegisterType(desc);
        TypeManager::Get().InitializeAllTypes();
        std::vector<int32_t> result;
        for (int i = 0; i < kObjectCount; ++i)
            result.push_back(CreateObjectFromCode<BenchmarkObject>()->GetInstanceID());
        std::shuffle(result.begin(), result.end(), std::mt19937(7));
        return result;
    }();
    return ids;
}

void PPtrDereference_Baseline(benchmark::State& state)
{
    const std::vector<int32_t>& ids = LookupOrder();
    // The same map type, hash and contents, searched directly.
    InstanceIdToObjectPtrHashMap map(0x20000);
    // These two keys mark free and erased slots, so no object may have the id -1 or -2.
    map.set_empty_key(-1);
    map.set_deleted_key(-2);
    // Inserted in creation order, as the identifier map was.
    std::vector<int32_t> creationOrder = ids;
    // The shuffle lost the creation order. Sorting from the highest id down restores it, on the
    // premise that later objects get lower ids.
    std::sort(creationOrder.begin(), creationOrder.end(), [](int32_t a, int32_t b) { return a > b; });
    for (int32_t id : creationOrder)
        map.insert(std::make_pair(id, Object::IDToPointer(id)));
    size_t i = 0;
    for (auto _ : state)
    {
        auto found = map.find(ids[i]);
        Object* object = found == map.end() ? nullptr : found->second;
        benchmark::DoNotOptimize(object);
        // Wraps by comparison, which keeps a division out of the timed loop: after index 19999
        // comes 0.
        i = i + 1 == ids.size() ? 0 : i + 1;
    }
}
BENCHMARK(PPtrDereference_Baseline)->Name("PPtrDereference.Baseline");

void PPtrDereference_PPtr(benchmark::State& state)
{
    const std::vector<int32_t>& ids = LookupOrder();
    size_t i = 0;
    for (auto _ : state)
    {
        // Builds the pointer from the id and converts it to an object in every iteration, so the
        // whole dereference is timed.
        BenchmarkObject* object = PPtr<BenchmarkObject>(ids[i]);
        benchmark::DoNotOptimize(object);
        i = i + 1 == ids.size() ? 0 : i + 1;
    }
}
BENCHMARK(PPtrDereference_PPtr)->Name("PPtrDereference.PPtr");
} // namespace
