#pragma once
// The rules for adding components: which classes a component requires, which it conflicts with, and
// which may appear more than once on a game object. Each rule applies to the named class and every
// class derived from it. Built once, on first use.
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/BaseClassesFwd.h"

using ComponentTypeList = std::vector<const RTTI*, stl_allocator<const RTTI*, kMemBaseObjectId>>;

// The classes `type` requires, in rule order.
const ComponentTypeList& FindRequiredComponents(const RTTI* type);
// A component of class `type` may not share a game object with one of class `existing`.
bool DoesComponentConflict(const RTTI* type, const RTTI* existing);
bool DoesComponentAllowMultipleInclusion(const RTTI* type);
