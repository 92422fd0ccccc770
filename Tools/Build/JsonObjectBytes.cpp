/*
 * Walks a class's type tree depth first and writes each field's stored bytes, taking the value
 * from the JSON where it is given and from the default bytes otherwise. Two positions move side by
 * side: a read position in the defaults and the end of the output. A default is consumed even when
 * JSON replaces it, because the default bytes carry no field marks and the next field is found
 * only by having passed the one before. Emit picks the handler for a node, the handlers call Emit
 * again for their children, and the first failure stops the walk with its message.
 */
#include "Tools/Build/JsonObjectBytes.h"

#include <cstring>
#include <limits>

#include "Runtime/Serialize/TransferFunctions/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
enum class BasicKind
{
    kNone,
    kBool,
    kSigned,
    kUnsigned,
    kFloat,
    kDouble,
};

struct BasicType
{
    BasicKind kind;
    size_t size;
};

// Gives the kind and stored size of a leaf type by its exact type tree name. An unknown or null
// name gives kNone with size 0, and EmitLeaf then relies on the size the tree declares.
BasicType ClassifyBasic(const char* type)
{
    struct Row
    {
        const char* name;
        BasicType basic;
    };
    static const Row kRows[] = {
        {"bool", {BasicKind::kBool, 1}},
        {"SInt8", {BasicKind::kSigned, 1}},
        {"char", {BasicKind::kSigned, 1}},
        {"UInt8", {BasicKind::kUnsigned, 1}},
        {"SInt16", {BasicKind::kSigned, 2}},
        {"short", {BasicKind::kSigned, 2}},
        {"UInt16", {BasicKind::kUnsigned, 2}},
        {"unsigned short", {BasicKind::kUnsigned, 2}},
        {"int", {BasicKind::kSigned, 4}},
        {"SInt32", {BasicKind::kSigned, 4}},
        {"Type*", {BasicKind::kSigned, 4}},
        {"unsigned int", {BasicKind::kUnsigned, 4}},
        {"UInt32", {BasicKind::kUnsigned, 4}},
        {"SInt64", {BasicKind::kSigned, 8}},
        {"long long", {BasicKind::kSigned, 8}},
        {"UInt64", {BasicKind::kUnsigned, 8}},
        {"unsigned long long", {BasicKind::kUnsigned, 8}},
        {"float", {BasicKind::kFloat, 4}},
        {"double", {BasicKind::kDouble, 8}},
    };
    if (type != nullptr)
    {
        for (const Row& row : kRows)
        {
            if (std::strcmp(row.name, type) == 0)
                return row.basic;
        }
    }
    return {BasicKind::kNone, 0};
}

// The words carry their article because they end messages such as "expected a number, found a
// string".
const char* JsonTypeName(const rapidjson::Value& value)
{
    switch (value.GetType())
    {
    case rapidjson::kNullType:
        return "null";
    case rapidjson::kFalseType:
    case rapidjson::kTrueType:
        return "a boolean";
    case rapidjson::kObjectType:
        return "an object";
    case rapidjson::kArrayType:
        return "an array";
    case rapidjson::kStringType:
        return "a string";
    case rapidjson::kNumberType:
        return "a number";
    }
    return "a value";
}

class JsonObjectEmitter
{
public:
    JsonObjectEmitter(const uint8_t* source, size_t sourceSize, JsonReferenceResolver* resolver,
                      dynamic_array<uint8_t>& out)
        : m_Source(source), m_SourceSize(source != nullptr ? sourceSize : 0), m_Resolver(resolver), m_Out(out)
    {
    }

    const ZeltaStr& GetError() const { return m_Error; }

    // One node: its value, then its padding. `fromSource`: its default is in the source bytes
    // (consumed); else zeros. `write`: false only consumes the source.
    bool Emit(const TypeTreeIterator& node, const rapidjson::Value* json, bool fromSource, bool write,
              const ZeltaStr& path)
    {
        // JSON null means "keep the default" for ordinary fields. For a PPtr it is a value of its
        // own, the empty reference, so it must reach EmitReference.
        if (json != nullptr && json->IsNull() && !IsPPtr(node))
            json = nullptr;
        // An element the defaults do not have has no default values either: zeros would silently
        // stand in for what the class would have set (a texture scale of 0), so every field is due.
        if (json == nullptr && write && m_NewElementDepth > 0)
            return Fail(path, "not given (a new array or map element needs every field)");
        const TypeTreeIterator first = node.Children();
        bool ok;
        // The order of these tests matters. A string or vector is a node whose only child is the
        // array node, and it has to be caught before EmitStruct, which would otherwise expect a
        // JSON object naming that inner array as a field.
        if (node.GetNode()->m_IsArray != 0)
            ok = EmitArray(node, json, fromSource, write, path, false);
        else if (first.IsNull())
            ok = EmitLeaf(node, json, fromSource, write, path);
        else if (first.GetNode()->m_IsArray != 0 && first.Next().IsNull())
            ok = EmitArray(first, json, fromSource, write, path, node.Type() == "string");
        else
            ok = EmitStruct(node, json, fromSource, write, path);
        if (!ok)
            return false;
        // EmitArray handles the flag of the inner array node, while this one belongs to the node
        // itself. If both are set, the second call finds the positions already aligned and adds
        // nothing.
        if ((node.GetNode()->m_MetaFlag & kMetaAlignAfter) != 0)
            Align(fromSource, write);
        return true;
    }

private:
    // Returns false so that callers can fail in one statement. Callers further up only pass the
    // false on, so the message keeps the innermost path. The root has an empty path and gets no
    // prefix.
    bool Fail(const ZeltaStr& path, const char* what)
    {
        m_Error = path.empty() ? ZeltaStr(what) : path + ": " + what;
        return false;
    }

    static bool IsPPtr(const TypeTreeIterator& node)
    {
        const char* type = node.Type().c_str();
        return type != nullptr && std::strncmp(type, "PPtr<", 5) == 0;
    }

    static ZeltaStr Child(const ZeltaStr& path, const char* name)
    {
        return path.empty() ? ZeltaStr(name) : path + "." + name;
    }

    // Source and output are aligned separately, since a replaced value can have another length. A
    // default string of 2 bytes ends at 4 + 2 = 6 and moves to 8, while a JSON string of 5 bytes
    // ends at 9 and is padded to 12. This counts from the start of the output, so `m_Out` must
    // hold nothing but this object.
    void Align(bool fromSource, bool write)
    {
        if (fromSource)
            m_SourcePosition = (m_SourcePosition + 3) & ~size_t(3);
        if (write)
        {
            while (m_Out.size() % 4 != 0)
                m_Out.push_back(0);
        }
    }

    bool Take(void* into, size_t size, const ZeltaStr& path)
    {
        // Align can move the position past the end when the last field lacks its padding. The
        // subtraction then wraps to a huge number, and the second test is what catches it.
        if (m_SourceSize - m_SourcePosition < size || m_SourcePosition > m_SourceSize)
            return Fail(path, "the class's default bytes end early (its layout and its bytes disagree)");
        std::memcpy(into, m_Source + m_SourcePosition, size);
        m_SourcePosition += size;
        return true;
    }

    void Put(const void* bytes, size_t size)
    {
        const uint8_t* from = static_cast<const uint8_t*>(bytes);
        for (size_t i = 0; i < size; ++i)
            m_Out.push_back(from[i]);
    }

    // Overwrites `value` with the JSON value in the field's stored form, using the first
    // `basic.size` bytes. Types are not converted loosely: a bool field refuses 1, and an integer
    // field refuses 3.0 because RapidJSON parses it as a double. A float field does accept whole
    // numbers.
    bool EncodeBasic(const BasicType& basic, const rapidjson::Value& json, uint8_t (&value)[8],
                     const ZeltaStr& path)
    {
        switch (basic.kind)
        {
        case BasicKind::kBool:
            if (!json.IsBool())
                return Fail(path, (ZeltaStr("expected true or false, found ") + JsonTypeName(json)).c_str());
            value[0] = json.GetBool() ? 1 : 0;
            return true;
        case BasicKind::kFloat:
        case BasicKind::kDouble:
        {
            if (!json.IsNumber())
                return Fail(path, (ZeltaStr("expected a number, found ") + JsonTypeName(json)).c_str());
            const double number = json.GetDouble();
            if (basic.kind == BasicKind::kDouble)
                std::memcpy(value, &number, 8);
            else
            {
                const float narrowed = float(number);
                std::memcpy(value, &narrowed, 4);
            }
            return true;
        }
        case BasicKind::kSigned:
        {
            if (!json.IsInt64())
                return Fail(path, (ZeltaStr("expected a whole number, found ") +
                                   (json.IsNumber() ? "a number that is not one" : JsonTypeName(json)))
                                      .c_str());
            const int64_t number = json.GetInt64();
            const int bits = int(basic.size * 8);
            // For one byte this gives -128 to 127. Eight bytes need their own case, because the
            // range cannot be computed by shifting within an int64_t.
            const int64_t low =
                bits == 64 ? std::numeric_limits<int64_t>::min() : -(int64_t(1) << (bits - 1));
            const int64_t high =
                bits == 64 ? std::numeric_limits<int64_t>::max() : (int64_t(1) << (bits - 1)) - 1;
            if (number < low || number > high)
                return Fail(path, "the number does not fit the field");
            std::memcpy(value, &number, basic.size); // little-endian: the low bytes come first
            return true;
        }
        case BasicKind::kUnsigned:
        {
            if (!json.IsUint64())
                return Fail(path, (ZeltaStr("expected a whole number of at least 0, found ") +
                                   (json.IsNumber() ? "a number that is not one" : JsonTypeName(json)))
                                      .c_str());
            const uint64_t number = json.GetUint64();
            // Any bit left above the field's width means the number is too large: for one byte,
            // 255 >> 8 is 0 and 256 >> 8 is 1. Eight-byte fields skip the test, as shifting a
            // 64-bit value by 64 is undefined and every uint64_t fits.
            if (basic.size < 8 && number >> (basic.size * 8) != 0)
                return Fail(path, "the number does not fit the field");
            std::memcpy(value, &number, basic.size);
            return true;
        }
        case BasicKind::kNone:
            break;
        }
        return Fail(path, "the field has no known type");
    }

    // Writes a node without children. The default is read into the buffer first and JSON then
    // replaces it, so the source advances either way. A type missing from the table is copied as
    // raw bytes of the declared size, or as zeros without a source, and JSON cannot set it.
    bool EmitLeaf(const TypeTreeIterator& node, const rapidjson::Value* json, bool fromSource, bool write,
                  const ZeltaStr& path)
    {
        const BasicType basic = ClassifyBasic(node.Type().c_str());
        const int32_t declared = node.GetNode()->m_ByteSize;
        if (basic.kind == BasicKind::kNone && declared < 0)
            return Fail(path, "the field has neither a known type nor a size");
        const size_t size = basic.kind != BasicKind::kNone ? basic.size : size_t(declared);
        uint8_t value[8] = {};
        dynamic_array<uint8_t> raw(kMemTempAlloc);
        if (basic.kind == BasicKind::kNone)
        {
            // A class with no fields takes an empty object.
            if (json != nullptr && !(json->IsObject() && json->MemberCount() == 0))
                return Fail(path, "this field cannot be given in JSON");
            raw.resize_initialized(size, 0);
            if (fromSource && size != 0 && !Take(raw.data(), size, path))
                return false;
            if (write && size != 0)
                Put(raw.data(), size);
            return true;
        }
        if (fromSource && !Take(value, size, path))
            return false;
        if (json != nullptr && !EncodeBasic(basic, *json, value, path))
            return false;
        if (write)
            Put(value, size);
        return true;
    }

    // Handles everything stored as a 32-bit count followed by elements: strings, maps and plain
    // arrays. The array node's first child describes the count and its second the element. Each
    // branch has to consume all default elements, however many it writes, or the fields after the
    // array would be read from the wrong place.
    bool EmitArray(const TypeTreeIterator& array, const rapidjson::Value* json, bool fromSource, bool write,
                   const ZeltaStr& path, bool isString)
    {
        const TypeTreeIterator sizeNode = array.Children();
        const TypeTreeIterator element = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.Next();
        if (element.IsNull())
            return Fail(path, "an array node lacks its size or data");
        int32_t count = 0;
        if (fromSource && !Take(&count, sizeof(count), path))
            return false;
        // Elements that take up space need at least one byte each, so a count above the bytes left
        // cannot be right. With 12 bytes left, a count of 1000 is refused here, before the loops
        // below run on it.
        if (count < 0 ||
            size_t(count) > m_SourceSize - m_SourcePosition + (element.GetNode()->m_ByteSize == 0))
            return Fail(path, "the class's default bytes hold an impossible count");
        const bool bytesOfText =
            isString && element.Children().IsNull() && element.GetNode()->m_ByteSize == 1;
        if (json != nullptr && bytesOfText && json->IsString())
        {
            // Text elements are one byte each, so the default text can be skipped in one step. The
            // check above has made sure that it lies within the source.
            m_SourcePosition += size_t(count);
            // The length is in bytes, not characters, and no terminator is stored.
            const int32_t length = int32_t(json->GetStringLength());
            if (write)
            {
                Put(&length, sizeof(length));
                Put(json->GetString(), size_t(length));
            }
        }
        else if (json != nullptr && bytesOfText)
            return Fail(path, (ZeltaStr("expected a string, found ") + JsonTypeName(*json)).c_str());
        else if (json != nullptr && json->IsObject() && IsStringKeyedPair(element))
        {
            // A map with string keys may be written as a JSON object.
            for (int32_t i = 0; i < count; ++i)
            {
                if (!Emit(element, nullptr, true, false, path))
                    return false;
            }
            const int32_t newCount = int32_t(json->MemberCount());
            if (write)
                Put(&newCount, sizeof(newCount));
            const TypeTreeIterator key = element.Children();
            // All pairs written here are new, so their values must be complete, even under a key
            // that the defaults also had.
            ++m_NewElementDepth;
            for (auto member = json->MemberBegin(); member != json->MemberEnd(); ++member)
            {
                const ZeltaStr at = Child(path, member->name.GetString());
                if (!Emit(key, &member->name, false, write, at) ||
                    !Emit(key.Next(), &member->value, false, write, at))
                    return false;
            }
            --m_NewElementDepth;
        }
        else if (json != nullptr && !json->IsArray())
            return Fail(path, (ZeltaStr("expected an array, found ") + JsonTypeName(*json)).c_str());
        else
        {
            const int32_t newCount = json != nullptr ? int32_t(json->Size()) : count;
            if (write)
                Put(&newCount, sizeof(newCount));
            // Runs over the longer of the two lists. With 3 defaults and 2 JSON elements, 0 and 1
            // are laid over their defaults and 2 is consumed without output. With 1 default and 3
            // JSON elements, 1 and 2 are new. Without JSON both counts are equal and the defaults
            // are copied.
            const int32_t walk = newCount > count ? newCount : count;
            for (int32_t i = 0; i < walk; ++i)
            {
                char index[24];
                std::snprintf(index, sizeof(index), "[%d]", int(i));
                const ZeltaStr at = path + index;
                // An element is new when it is written but has no default at its index. The mark
                // covers everything nested in it and is taken back before the next element.
                const int fresh = i < newCount && (i >= count || !fromSource) ? 1 : 0;
                m_NewElementDepth += fresh;
                const bool ok =
                    i < newCount ? Emit(element, json != nullptr ? &(*json)[rapidjson::SizeType(i)] : nullptr,
                                        fromSource && i < count, write, at)
                                 : Emit(element, nullptr, true, false, at);
                m_NewElementDepth -= fresh;
                if (!ok)
                    return false;
            }
        }
        if ((array.GetNode()->m_MetaFlag & kMetaAlignAfter) != 0)
            Align(fromSource, write);
        return true;
    }

    // True for an element of exactly two fields whose first is a string. Other maps have to be
    // given as a JSON array of pairs.
    static bool IsStringKeyedPair(const TypeTreeIterator& element)
    {
        const TypeTreeIterator key = element.Children();
        return !key.IsNull() && !key.Next().IsNull() && key.Next().Next().IsNull() && key.Type() == "string";
    }

    bool EmitReference(const TypeTreeIterator& node, const rapidjson::Value& json, bool fromSource,
                       bool write, const ZeltaStr& path)
    {
        int32_t fileID = 0;
        int64_t pathID = 0;
        if (json.IsString())
        {
            if (m_Resolver == nullptr)
                return Fail(path, "references cannot be resolved here");
            const char* type = node.Type().c_str();
            // Cuts the class name out of the type name: "PPtr<Transform>" has 15 characters, so 5
            // are skipped and 15 - 6 = 9 are kept, without the closing bracket.
            ZeltaStr pointee(type + 5, std::strlen(type) - 6);
            ZeltaStr error;
            if (!m_Resolver->Resolve(pointee.c_str(), json.GetString(), fileID, pathID, error))
                return Fail(path, error.c_str());
        }
        // The two IDs go through EmitFields as if the JSON had spelled them out. The tree thus
        // decides their order, width and padding, and the default reference is consumed on the
        // way. JSON null arrives here with both IDs still 0.
        rapidjson::Document stored;
        stored.SetObject();
        stored.AddMember("m_FileID", fileID, stored.GetAllocator());
        stored.AddMember("m_PathID", pathID, stored.GetAllocator());
        return EmitFields(node, stored, fromSource, write, path);
    }

    bool EmitStruct(const TypeTreeIterator& node, const rapidjson::Value* json, bool fromSource, bool write,
                    const ZeltaStr& path)
    {
        // Only text and null are handled as references. A PPtr given as an object is an ordinary
        // struct, so naming just "m_PathID" keeps the default file ID, except in a new element,
        // where both are due.
        if (json != nullptr && IsPPtr(node) && (json->IsString() || json->IsNull()))
            return EmitReference(node, *json, fromSource, write, path);
        if (json != nullptr && json->IsArray())
        {
            // A struct by position: [x, y, z] for a vector.
            rapidjson::SizeType index = 0;
            for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next(), ++index)
            {
                if (index >= json->Size())
                    return Fail(path, "the array has fewer values than the struct has fields");
                if (!Emit(child, &(*json)[index], fromSource, write, Child(path, child.Name().c_str())))
                    return false;
            }
            // The loop has already refused an array that is too short, so a difference here means
            // too many values. For a struct of three fields, four values end with index 3 against
            // size 4. A null entry counts as a value and keeps that field's default.
            if (index != json->Size())
                return Fail(path, "the array has more values than the struct has fields");
            return true;
        }
        if (json != nullptr && !json->IsObject())
            return Fail(path, (ZeltaStr("expected an object, found ") + JsonTypeName(*json)).c_str());
        if (json == nullptr)
        {
            for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
            {
                if (!Emit(child, nullptr, fromSource, write, Child(path, child.Name().c_str())))
                    return false;
            }
            return true;
        }
        return EmitFields(node, *json, fromSource, write, path);
    }

    // Names are checked first, so a misspelled field is reported instead of silently keeping its
    // default. The second pass then follows the tree and not the JSON, because the stored order is
    // fixed by the class and members may come in any order.
    bool EmitFields(const TypeTreeIterator& node, const rapidjson::Value& json, bool fromSource, bool write,
                    const ZeltaStr& path)
    {
        for (auto member = json.MemberBegin(); member != json.MemberEnd(); ++member)
        {
            bool known = false;
            for (TypeTreeIterator child = node.Children(); !child.IsNull() && !known; child = child.Next())
                known = child.Name() == member->name.GetString();
            if (!known)
                return Fail(
                    Child(path, member->name.GetString()),
                    (ZeltaStr("unknown field (") + node.Type().c_str() + " has no field of that name)")
                        .c_str());
        }
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        {
            const char* name = child.Name().c_str();
            const auto member = json.FindMember(name);
            const rapidjson::Value* value = member != json.MemberEnd() ? &member->value : nullptr;
            if (!Emit(child, value, fromSource, write, Child(path, name)))
                return false;
        }
        return true;
    }

    const uint8_t* m_Source;
    size_t m_SourceSize;
    // Next unread byte of the defaults. It only moves forward.
    size_t m_SourcePosition = 0;
    // Number of new elements around the current node. It is a count and not a flag because new
    // elements can lie inside new elements. Above 0, a missing value that would be written is an
    // error.
    int m_NewElementDepth = 0;
    JsonReferenceResolver* m_Resolver;
    dynamic_array<uint8_t>& m_Out;
    ZeltaStr m_Error;
};
} // namespace

bool WriteObjectBytesFromJson(const TypeTree& tree, const uint8_t* defaults, size_t defaultSize,
                              const rapidjson::Value* fields, JsonReferenceResolver* resolver,
                              dynamic_array<uint8_t>& out, ZeltaStr& error)
{
    // Must come before the walk, since padding is computed from the size of `out`.
    out.clear();
    if (tree.Root().IsNull())
    {
        error = "the class has no layout";
        return false;
    }
    // EmitStruct would accept an array by position, but the root has to name its fields. JSON null
    // passes and means all defaults, as a null pointer does.
    if (fields != nullptr && !fields->IsObject() && !fields->IsNull())
    {
        error = "the fields must be a JSON object";
        return false;
    }
    JsonObjectEmitter emitter(defaults, defaultSize, resolver, out);
    if (!emitter.Emit(tree.Root(), fields, defaults != nullptr, true, ZeltaStr()))
    {
        error = emitter.GetError();
        // Drops the fields written before the failure, so the caller never gets part of an object.
        out.clear();
        return false;
    }
    return true;
}
