#pragma once
// Authoring any serializable class from JSON without code of its own: the class's generated type
// tree says which fields exist and how they are stored, its default-constructed bytes give every
// field the JSON leaves out, and the JSON fields are matched to the tree by their serialized keys
// ("m_LocalPosition"). The result is the object's bytes exactly as its own Transfer writes them.
#include <cstddef>
#include <cstdint>

#include <rapidjson/document.h>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/ZeltaStr.h"

class TypeTree;

// Turns the reference text of a PPtr field into its stored (file ID, path ID). `pptrClass` is the
// class the field points to ("Transform" for "PPtr<Transform>", "$Mover" for scripts).
class JsonReferenceResolver
{
public:
    virtual ~JsonReferenceResolver() = default;
    // False with `error` set when the text names nothing of that class.
    virtual bool Resolve(const char* pptrClass, const char* text, int32_t& fileID, int64_t& pathID,
                         ZeltaStr& error) = 0;
};

// Writes the object described by `tree` to `out`: each field from `fields` (a JSON object, or null
// for all defaults) when it names it, else from `defaults` (the bytes the class writes for a new
// object; null means zeros and empty arrays). Struct fields take a JSON object of their fields or an
// array of their values in order; arrays take a JSON array; strings a JSON string; PPtrs a reference
// text for `resolver`, null, or {"m_FileID", "m_PathID"}. Elements beyond those of the defaults must
// give every field: there is nothing to take a missing one from. False with `error` naming the field path
// ("m_LocalPosition.x: ...") when a field is unknown or a value does not fit its type.
bool WriteObjectBytesFromJson(const TypeTree& tree, const uint8_t* defaults, size_t defaultSize,
                              const rapidjson::Value* fields, JsonReferenceResolver* resolver,
                              dynamic_array<uint8_t>& out, ZeltaStr& error);
