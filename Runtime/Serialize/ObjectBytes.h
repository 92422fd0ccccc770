#pragma once
// Objects through bytes: writing one to an array, reading it back, and copying one object's
// serialized state onto another of the same type.
#include <cstdint>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Serialize/TransferFunctions/TransferFlags.h"

class Object;

// Native layout and byte order, build target -2/0. False (logged) when writing failed.
bool WriteObjectToVector(Object& object, dynamic_array<uint8_t>& bytes,
                         TransferInstructionFlags flags = kNoTransferInstructionFlags);
// False (logged) when the object read more bytes than there are, or ran out of bounds.
bool ReadObjectFromVector(Object& object, const dynamic_array<uint8_t>& bytes,
                          TransferInstructionFlags flags = kNoTransferInstructionFlags);
// CheckConsistency, then AwakeFromLoad with the default mode.
void CompletedReadObjectFromVector(Object& object);

// Script-backed objects (GetNeedsPerObjectTypeTree) can only be copied when their layouts are
// compatible; the type-tree layer installs the test. Without one such objects are not copied.
using PerObjectLayoutCompatibleFunction = bool (*)(Object& source, Object& destination);
void SetPerObjectLayoutCompatibleFunction(PerObjectLayoutCompatibleFunction function);

// False (logged "Source and Destination Types do not match", destination untouched) when the types
// or layouts differ.
bool CopySerialized(Object& source, Object& destination);
// Copies only when the serialized bytes differ; true when a copy was made.
bool CopySerializedIfDifferent(Object& source, Object& destination);
