#pragma once
// What the builder knows of a class before any JSON: the layout its Transfer describes and the
// bytes it writes for a new object (its defaults), both taken from a live object of the class.
#include <cstdint>

#include "Runtime/BaseClasses/BaseClassesFwd.h"
#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Serialize/TypeTree.h"

struct RTTI;

struct ClassDefaults
{
    const RTTI* type = nullptr;
    TypeTree tree{kMemTypeTree};
    dynamic_array<uint8_t> bytes{kMemTools};
};

// The layout and bytes of `object` as the serialized-file writer stores them (persistent IDs).
bool SerializeObjectForFile(Object& object, TypeTree& tree, dynamic_array<uint8_t>& bytes);
// Reads `bytes` (as SerializeObjectForFile wrote them) back into `object`, for classes without
// references: the imported assets take their JSON fields this way.
bool ReadObjectFromBytes(Object& object, const dynamic_array<uint8_t>& bytes);

// A registered, non-abstract class by name, made once and destroyed again. False with `error` set
// ("unknown class ...") otherwise.
bool GetClassDefaults(const char* className, ClassDefaults& out, ZeltaStr& error);
