/*
 * Reads serialized data whose layout is described by a stored type tree, matching fields by name
 * so that data with a different layout can still be read. BeginTransfer locates a field, pushes it
 * on m_Stack and says how to read it; EndTransfer pops it. Arrays add an entry to m_Arrays, and
 * while that array is on top of the stack, transfers step through its elements. Positions are
 * absolute and found by Walk, which steps over stored nodes without delivering them. Each
 * successful begin needs its matching end, while a begin that returns kSafeReadNotFound leaves
 * nothing to close.
 */
#include "Runtime/Serialize/SafeBinaryRead.h"

#include <algorithm>
#include <cstring>

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/ResourceImage.h"
#include "Runtime/Serialize/SafeBinaryReadRenames.h"
#include "Runtime/Serialize/SerializationCaching/CacheReaderBase.h"

namespace
{
// The same memory bound as the streamed reader's for elements that take no bytes.
constexpr size_t kMaxEmptyElements = 16 * 1024 * 1024;
// Such a node takes the same number of bytes wherever it lies, so it can be skipped by addition
// and its array elements found by multiplication. Alignment rules that out, because padding
// depends on the position.
bool HasFixedLayout(const TypeTreeNode& node)
{
    return node.m_ByteSize >= 0 && (node.m_MetaFlag & (kMetaAlignAfter | kMetaAnyChildAligns)) == 0;
}

// The element node of an "Array" node: the child after "size".
TypeTreeIterator ArrayElement(const TypeTreeIterator& arrayNode)
{
    const TypeTreeIterator sizeNode = arrayNode.Children();
    return sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.Next();
}
} // namespace

CachedReader& SafeBinaryRead::Init(const TypeTreeIterator& root, size_t bytePosition, size_t byteSize,
                                   TransferInstructionFlags flags)
{
    m_Flags = flags;
    m_OldBaseType = root;
    m_RangeStart = bytePosition;
    // Clamps the end when position plus size would wrap around, which would put the end before the
    // start.
    m_RangeEnd = byteSize > SIZE_MAX - bytePosition ? SIZE_MAX : bytePosition + byteSize;
    m_Stack.clear();
    m_Arrays.clear();
    m_DidReadLastProperty = false;
    m_HasTypeless = false;
    return m_Cache;
}

void SafeBinaryRead::Init(const TypeTreeIterator& root, CacheReaderBase& source, size_t bytePosition,
                          size_t byteSize, TransferInstructionFlags flags)
{
    Init(root, bytePosition, byteSize, flags).InitRead(source, bytePosition, byteSize);
}

void SafeBinaryRead::Init(SafeBinaryRead& parent)
{
    // Clamped so that the subtraction below cannot wrap when the parent stands beyond its range.
    const size_t start = std::min(parent.GetActivePosition(), parent.m_RangeEnd);
    Init(parent.GetActiveTypeTree(), start, parent.m_RangeEnd - start, parent.m_Flags);
    m_Renames = parent.m_Renames;
    if (parent.m_Cache.GetSource() != nullptr)
    {
        m_Cache.InitRead(*parent.m_Cache.GetSource(), start, parent.m_RangeEnd - start);
        m_Cache.SetResourceImageGroup(parent.m_Cache.GetResourceImageGroup());
    }
}

// Returns false so that a failing bool method can report and leave in one statement.
bool SafeBinaryRead::Corrupted()
{
    m_Cache.ReportCorruption();
    return false;
}

void SafeBinaryRead::PushEntry(const TypeTreeIterator& node, const char* expectedTypeName, size_t position)
{
    StackedInfo info;
    info.type = node;
    info.expectedTypeName = expectedTypeName;
    info.bytePosition = position;
    // Version 1 is what the version tests compare against until SetVersion is called for this
    // entry.
    info.version = 1;
    // The first child starts where its parent starts, so the search cache begins at the parent's
    // own position.
    info.cachedIterator = node.Children();
    info.cachedBytePosition = position;
    m_Stack.push_back(info);
}

void SafeBinaryRead::ReadActiveBytes(void* dst, size_t size)
{
    // Seeks first, so the read does not depend on where an earlier one left the cache.
    m_Cache.SetAbsolutePosition(GetActivePosition());
    m_Cache.Read(dst, size);
}

// Moves position past one stored node, padding included. It returns false once the data does not
// fit the range, and position then means nothing.
bool SafeBinaryRead::Walk(const TypeTreeIterator& node, size_t& position)
{
    const TypeTreeNode& stored = *node.GetNode();
    // The second case is a leaf of known size that is followed by alignment: its size is added
    // here and the padding at the end. A node with children that align is walked child by child
    // instead.
    if (HasFixedLayout(stored) ||
        (stored.m_ByteSize >= 0 && stored.m_IsArray == 0 && node.Children().IsNull()))
    {
        if (!Fits(position, size_t(stored.m_ByteSize)))
            return Corrupted();
        position += size_t(stored.m_ByteSize);
    }
    else if (stored.m_IsArray)
    {
        if (!Fits(position, sizeof(int32_t)))
            return Corrupted();
        int32_t count = 0;
        ReadValueAt(count, position);
        position += sizeof(int32_t);
        const TypeTreeIterator element = ArrayElement(node);
        if (count < 0 || (count > 0 && element.IsNull()))
            return Corrupted();
        // Fixed elements are skipped in one step: 5 elements of 12 bytes move the position by 60.
        if (count > 0 && HasFixedLayout(*element.GetNode()))
        {
            const uint64_t total = uint64_t(count) * uint64_t(element.GetNode()->m_ByteSize);
            if (!Fits(position, size_t(total)))
                return Corrupted();
            position += size_t(total);
        }
        else
        {
            for (int32_t i = 0; i < count; ++i)
            {
                const size_t before = position;
                if (!Walk(element, position))
                    return false;
                // An element that takes no bytes here takes none anywhere: the rest are empty too.
                if (position == before)
                    break;
            }
        }
    }
    else
    {
        for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        {
            if (!Walk(child, position))
                return false;
        }
    }
    if (stored.m_MetaFlag & kMetaAlignAfter)
    {
        // Rounds up to a multiple of 4: a one-byte value at 8 ends at 9 and the next node starts
        // at 12. Near the top of size_t the sum wraps, which shows as a result below position.
        const size_t aligned = (position + 3) & ~size_t(3);
        if (aligned < position)
            return Corrupted();
        position = aligned;
    }
    return true;
}

bool SafeBinaryRead::IsRenamed(const char* expectedTypeName, const char* name,
                               const TypeTreeString& storedName) const
{
    if (storedName.IsNull())
        return false;
    // Names allowed by this reader's own table are tried before the global ones.
    if (m_Renames != nullptr && m_Renames->IsAllowed(expectedTypeName, name, storedName.c_str()))
        return true;
    return IsGlobalNameConversionAllowed(expectedTypeName, name, storedName.c_str());
}

bool SafeBinaryRead::FindChild(StackedInfo& parent, const char* name, TypeTreeIterator& found,
                               size_t& position)
{
    // From the cache first: fields asked for in stored order are met right there. The cache stays
    // on the found child; the next search walks over it.
    size_t at = parent.cachedBytePosition;
    // This pass accepts the exact name only. If the stored order is a, b, c and the cache is on a,
    // asking for c walks over a and b. The walk uses a local position, so a miss leaves the cache
    // where it was.
    for (TypeTreeIterator child = parent.cachedIterator; !child.IsNull(); child = child.Next())
    {
        if (child.Name() == name)
        {
            parent.cachedIterator = child;
            parent.cachedBytePosition = at;
            found = child;
            position = at;
            return true;
        }
        if (!Walk(child, at))
            return false;
    }
    // Then every child again, now also under its registered old names.
    at = parent.bytePosition;
    // Reaches fields that lie before the cache as well as renamed ones. The first child matching
    // either way is taken.
    for (TypeTreeIterator child = parent.type.Children(); !child.IsNull(); child = child.Next())
    {
        if (child.Name() == name || IsRenamed(parent.expectedTypeName, name, child.Name()))
        {
            parent.cachedIterator = child;
            parent.cachedBytePosition = at;
            found = child;
            position = at;
            return true;
        }
        if (!Walk(child, at))
            return false;
    }
    return false;
}

bool SafeBinaryRead::FindElement(TypeTreeIterator& found, size_t& position)
{
    ArrayPositionInfo& array = m_Arrays.back();
    const TypeTreeIterator element = ArrayElement(m_Stack.back().type);
    if (element.IsNull() || array.arrayPosition >= array.count)
        return false;
    // Advances on every call, so elements are delivered in order without the caller passing an
    // index.
    const int64_t index = array.arrayPosition++;
    if (HasFixedLayout(*element.GetNode()))
    {
        // The count was checked against the range for this element size when the array opened.
        position = array.dataPosition + size_t(index) * size_t(element.GetNode()->m_ByteSize);
    }
    else
    {
        // The cache only moves forward, so an index before it needs a restart at the first
        // element.
        if (index < array.cachedIndex)
        {
            array.cachedIndex = 0;
            array.cachedBytePosition = array.dataPosition;
        }
        // Elements of varying size have to be walked. In sequential reading the cache is one
        // element behind, so each call walks over just the element delivered before.
        while (array.cachedIndex < index)
        {
            if (!Walk(element, array.cachedBytePosition))
                return false;
            ++array.cachedIndex;
        }
        position = array.cachedBytePosition;
    }
    found = element;
    return true;
}

int SafeBinaryRead::BeginTransfer(const char* name, const char* typeName, ConversionFunction* converter,
                                  bool forceMatch)
{
    // Cleared up front so that every early return leaves the caller with a null converter.
    if (converter != nullptr)
        *converter = nullptr;
    // Once the data proved damaged, positions computed from it mean nothing: leave every further
    // field as it is instead of filling it from wherever a walk stopped.
    if (m_Cache.IsOutOfBounds())
    {
        m_DidReadLastProperty = false;
        return kSafeReadNotFound;
    }
    TypeTreeIterator found;
    size_t position = 0;
    const bool isRoot = m_Stack.empty();
    if (isRoot)
    {
        if (m_OldBaseType.IsNull())
        {
            m_DidReadLastProperty = false;
            return kSafeReadNotFound;
        }
        // The root is not searched for: the name is compared for the assertion alone.
        if (!(m_OldBaseType.Name() == name))
            AssertString("name != m_OldBaseType.Name()");
        found = m_OldBaseType;
        position = m_RangeStart;
    }
    else
    {
        // True only while the innermost open array is itself the top entry. Once an element is
        // open, that element is on top and its fields are again found by name. For elements the
        // name passed in is ignored.
        const bool readingElements = !m_Arrays.empty() && m_Arrays.back().stackIndex == m_Stack.size() - 1;
        const bool ok =
            readingElements ? FindElement(found, position) : FindChild(m_Stack.back(), name, found, position);
        if (!ok)
        {
            m_DidReadLastProperty = false;
            return kSafeReadNotFound;
        }
    }
    // Pushed before the types are compared, because a converter reads from the top entry. The
    // entry stays there for a mismatch too, even when no converter exists, so the caller still has
    // to end the transfer.
    PushEntry(found, typeName, position);
    // The fast path is reported only for a fixed layout; any other matching node has to be read
    // field by field.
    if (isRoot || forceMatch || found.Type() == typeName)
        return HasFixedLayout(*found.GetNode()) ? kSafeReadFastPath : kSafeReadMatchesType;
    if (converter != nullptr)
        *converter = FindConverter(found.Type().c_str(), typeName);
    return kSafeReadNeedsConversion;
}

void SafeBinaryRead::EndTransfer()
{
    if (!m_Stack.empty())
        m_Stack.pop_back();
    // Set unconditionally, which is why failing array reads reset it to false after calling this.
    m_DidReadLastProperty = true;
}

bool SafeBinaryRead::ReadArraySize(const TypeTreeIterator& sizeNode, size_t position, int32_t& size)
{
    if (sizeNode.Type() == "int")
    {
        ReadValueAt(size, position);
        return true;
    }
    const ConversionFunction converter = FindConverter(sizeNode.Type().c_str(), "int");
    if (converter == nullptr)
        return false;
    // The converter takes its input from the top entry, so the size field is pushed for the
    // duration of the call. It is popped directly, leaving m_DidReadLastProperty alone.
    PushEntry(sizeNode, "int", position);
    const bool converted = converter(&size, *this);
    m_Stack.pop_back();
    return converted;
}

// A lower bound on the bytes one node takes: padding is ignored and an array counts as its 4-byte
// size alone. A struct of an int and a string stored as an array gives 4 + 4 = 8.
size_t SafeBinaryRead::MinimumStoredSize(const TypeTreeIterator& node)
{
    const TypeTreeNode& stored = *node.GetNode();
    if (stored.m_ByteSize >= 0 && (stored.m_MetaFlag & kMetaAnyChildAligns) == 0)
        return size_t(stored.m_ByteSize);
    if (stored.m_IsArray)
        return sizeof(int32_t);
    size_t total = 0;
    for (TypeTreeIterator child = node.Children(); !child.IsNull(); child = child.Next())
        total += MinimumStoredSize(child);
    return total;
}

int SafeBinaryRead::BeginArrayTransfer(const char* name, const char* typeName, int32_t& size)
{
    if (BeginTransfer(name, typeName, nullptr, true) == kSafeReadNotFound)
        return kSafeReadNotFound;
    // A copy, because ReadArraySize may push onto m_Stack, which could move the entries under a
    // reference.
    const StackedInfo arrayEntry = m_Stack.back();
    const TypeTreeIterator sizeNode = arrayEntry.type.Children();
    int32_t count = 0;
    if (!arrayEntry.type.GetNode()->m_IsArray || sizeNode.IsNull() || sizeNode.GetNode()->m_ByteSize <= 0 ||
        !ReadArraySize(sizeNode, arrayEntry.bytePosition, count))
    {
        // Not an array where one is expected: nothing to read into the container.
        EndTransfer();
        m_DidReadLastProperty = false;
        return kSafeReadNotFound;
    }
    const size_t dataPosition = arrayEntry.bytePosition + size_t(sizeNode.GetNode()->m_ByteSize);
    const TypeTreeIterator element = sizeNode.Next();
    // The count comes from the file: it must be possible for that many elements to be stored in
    // what remains before anything is sized by it.
    bool valid = count >= 0 && dataPosition <= m_RangeEnd && (count == 0 || !element.IsNull());
    if (valid && count > 0)
    {
        // Elements whose tree stores no bytes cannot be bounded by what remains: a count of them is
        // bounded by the memory the elements would take (at least one byte each) instead.
        const size_t minimum = MinimumStoredSize(element);
        // With 80 bytes left and a minimum of 8, a count of 10 passes and 11 is refused. Dividing
        // what remains avoids a product that could overflow.
        valid = minimum != 0 ? size_t(count) <= (m_RangeEnd - dataPosition) / minimum
                             : size_t(count) <= kMaxEmptyElements;
    }
    if (!valid)
    {
        // The array's entry was already pushed, so it is popped here; the caller makes no matching
        // end call after kSafeReadNotFound, and size keeps its old value.
        Corrupted();
        EndTransfer();
        m_DidReadLastProperty = false;
        return kSafeReadNotFound;
    }
    ArrayPositionInfo array;
    array.count = count;
    array.arrayPosition = 0;
    array.dataPosition = dataPosition;
    array.cachedIndex = 0;
    array.cachedBytePosition = dataPosition;
    // Ties the array to its stack entry; BeginTransfer compares this index to tell elements from
    // named fields.
    array.stackIndex = m_Stack.size() - 1;
    m_Arrays.push_back(array);
    size = count;
    return kSafeReadMatchesType;
}

void SafeBinaryRead::EndArrayTransfer()
{
    // Undoes both pushes of BeginArrayTransfer, so the enclosing array, if there is one, becomes
    // the innermost again.
    if (!m_Arrays.empty())
        m_Arrays.pop_back();
    EndTransfer();
}

void SafeBinaryRead::TransferTypeless(unsigned* byteSize, const char* name, TransferMetaFlags)
{
    // First half of a pair: it finds the length and remembers where the bytes are, so the caller
    // can size its buffer before TransferTypelessData. If the field is missing, byteSize is left
    // untouched and the second half does nothing.
    m_HasTypeless = false;
    int32_t count = 0;
    if (BeginArrayTransfer(name, "TypelessData", count) == kSafeReadNotFound)
        return;
    m_HasTypeless = true;
    m_TypelessPosition = m_Arrays.back().dataPosition;
    m_TypelessSize = size_t(count);
    *byteSize = unsigned(count);
    // The array can be closed before its bytes are read because the saved position is absolute.
    EndArrayTransfer();
}

void SafeBinaryRead::TransferTypelessData(unsigned byteSize, void* data, TransferMetaFlags)
{
    if (!m_HasTypeless || data == nullptr || byteSize == 0)
        return;
    // The remembered block is used up, so a second call without a new TransferTypeless copies
    // nothing.
    m_HasTypeless = false;
    // Bounded by both sizes: if 16 bytes are asked for and 10 are stored, 10 are copied and the
    // last 6 are zeroed.
    const size_t stored = std::min<size_t>(byteSize, m_TypelessSize);
    m_Cache.SetAbsolutePosition(m_TypelessPosition);
    m_Cache.Read(data, stored);
    if (stored < byteSize)
        std::memset(static_cast<uint8_t*>(data) + stored, 0, byteSize - stored);
}

void SafeBinaryRead::TransferResourceImage(ActiveResourceImage kind, const char* name, StreamingInfo& info,
                                           void* buffer, uint32_t size, int32_t, const RTTI*)
{
    Transfer(info, name);
    // Streamed data stops at the StreamingInfo and is not copied here. If the info itself was not
    // found, the buffer keeps its contents.
    if (kind == kStreamedResourceImage || buffer == nullptr || size == 0 || !m_DidReadLastProperty)
        return;
    const char* ownerPath = m_Cache.GetSource() != nullptr ? m_Cache.GetSource()->GetPathName() : "";
    // Copying more than the owner expects would overrun its buffer.
    const uint8_t* data = info.size == size ? FetchResourceImageData(m_Cache.GetResourceImageGroup(), kind,
                                                                     info.offset, info.size, ownerPath)
                                            : nullptr;
    // A size mismatch or a failed fetch zeroes the buffer, so it never keeps stale bytes.
    if (data != nullptr)
        std::memcpy(buffer, data, size);
    else
        std::memset(buffer, 0, size);
}

void SafeBinaryRead::SetVersion(int version)
{
    // Records the version the calling code writes, to be compared with the one stored in the tree.
    // It has to come before IsCurrentVersion, which otherwise compares with 1.
    if (!m_Stack.empty())
        m_Stack.back().version = version;
}

bool SafeBinaryRead::IsCurrentVersion() const
{
    // With no open entry the data counts as current, and the two tests below answer false. If the
    // stored version is 2 and SetVersion gave 3, this is false, while IsOldVersion(2) and
    // IsVersionSmallerOrEqual(2) are true.
    return m_Stack.empty() || m_Stack.back().type.GetNode()->m_Version == m_Stack.back().version;
}

bool SafeBinaryRead::IsOldVersion(int version) const
{
    return !m_Stack.empty() && m_Stack.back().type.GetNode()->m_Version == version;
}

bool SafeBinaryRead::IsVersionSmallerOrEqual(int version) const
{
    return !m_Stack.empty() && m_Stack.back().type.GetNode()->m_Version <= version;
}
