/*
 * Turns the raw bytes of one object into indented JSON by walking its type tree and its bytes side
 * by side. PrintObjectJson runs the same walk twice with two printers: the first has no output
 * stream and finds errors and excess size, the second writes. Inside the printer, Print handles a
 * node and its padding, PrintValue chooses the shape, and PrintArray and PrintBasic consume the
 * bytes through a shared position. Reads are checked against the bytes left and output against a
 * budget, and the first failure ends the walk.
 */
#include "Tools/Inspect/InspectSerializedJson.h"

#include <cinttypes>
#include <cstring>

#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Tools/Common/ToolText.h"

namespace
{
// One printer serves one pass over one object, since the position, the output budget and the error
// are not reset. Methods returning bool follow one rule: false means Fail has stored a reason, and
// the caller must return false at once without printing more.
class JsonObjectPrinter
{
public:
    JsonObjectPrinter(std::FILE* out, const uint8_t* bytes, size_t size, size_t base, bool swap,
                      uint64_t outputLimit)
        : m_Out(out), m_Bytes(bytes), m_Size(size), m_Base(base), m_Swap(swap), m_OutputLeft(outputLimit)
    {
    }

    // Prints the value first and skips padding after it, because the flag on a node applies behind
    // its whole value, children included. Without the skip, the next field would be read from the
    // padding bytes.
    bool Print(const TypeTreeIterator& node, int depth)
    {
        if (!PrintValue(node, depth))
            return false;
        if ((node.GetNode()->m_MetaFlag & kMetaAlignAfter) != 0)
            return Align();
        return true;
    }
    const ZeltaStr& GetError() const { return m_Error; }
    size_t GetPosition() const { return m_Position; }

private:
    // Returns false so that a check can end with "return Fail(...)".
    bool Fail(const char* what)
    {
        m_Error = what;
        return false;
    }
    bool Align()
    {
        // Padding is counted from the stream position, not from the start of the object. With a
        // base of 10 and 3 bytes read, the position is 13, 13 % 4 is 1, and 3 bytes are skipped to
        // reach 16. At 16 itself the outer % 4 turns 4 into 0.
        const size_t absolute = m_Base + m_Position;
        const size_t padding = (4 - absolute % 4) % 4;
        if (m_Size - m_Position < padding)
            return Fail("the object ends inside its padding");
        m_Position += padding;
        return true;
    }
    template <class T>
    bool Take(T& value)
    {
        // m_Position never passes m_Size, so the subtraction cannot wrap. The bounds checks here
        // rely on that, and code that moves the position has to check first.
        if (m_Size - m_Position < sizeof(T))
            return Fail("the object ends early");
        // Copied rather than read through a cast pointer, as a value may start at an address that
        // does not suit its type.
        std::memcpy(&value, m_Bytes + m_Position, sizeof(T));
        m_Position += sizeof(T);
        if (m_Swap)
            SwapEndianBytes(value);
        return true;
    }
    // Everything printed goes through here: output is streamed, and what one object may expand to
    // is bounded (nested arrays of empty elements print far more than their bytes).
    bool Put(const char* text, size_t length)
    {
        // Once the limit is hit it stays hit, even if a later and shorter piece would still fit.
        if (m_Exceeded)
            return false;
        // A piece goes out whole or not at all, and one that uses the budget up exactly is still
        // accepted.
        if (length > m_OutputLeft)
        {
            m_Exceeded = true;
            return Fail("the object expands to more JSON than the output limit");
        }
        m_OutputLeft -= length;
        // The checking pass has no stream but has charged the budget above, so both passes count
        // the same bytes.
        if (m_Out != nullptr)
            std::fwrite(text, 1, length, m_Out);
        return true;
    }
    bool Put(const char* text) { return Put(text, std::strlen(text)); }
    template <class... Arguments>
    bool PutFormatted(const char* format, Arguments... arguments)
    {
        // snprintf returns the length the full text would need, so a format used here must stay
        // below 64 characters. The longest number, a double in %.17g, takes 24.
        char text[64];
        const int length = std::snprintf(text, sizeof(text), format, arguments...);
        return Put(text, length > 0 ? size_t(length) : 0);
    }
    bool Indent(int depth)
    {
        static const char kSpaces[] = "                                                                ";
        // Two spaces per level, written in pieces no longer than kSpaces, so the depth of the tree
        // is not bounded by that constant.
        for (size_t left = size_t(depth) * 2; left > 0;)
        {
            const size_t piece = left < sizeof(kSpaces) - 1 ? left : sizeof(kSpaces) - 1;
            if (!Put(kSpaces, piece))
                return false;
            left -= piece;
        }
        return true;
    }
    // Strings are UTF-8: valid sequences are written as the same characters. A byte that is not part
    // of valid UTF-8 is written as "\\udcXX" (XX its value), a lone surrogate that no valid text
    // produces, so the bytes can be recovered.
    bool PrintString(const char* text, size_t length)
    {
        if (!Put("\"", 1))
            return false;
        for (size_t i = 0; i < length;)
        {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            const size_t sequence = GetUtf8SequenceLength(std::string_view(text + i, length - i));
            bool ok = true;
            // Tested first because these two characters are valid UTF-8 and would otherwise be
            // copied as they are, ending or breaking the JSON string.
            if (c == '"' || c == '\\')
            {
                const char escaped[2] = {'\\', char(c)};
                ok = Put(escaped, 2);
            }
            else if (sequence == 0)
                ok = PutFormatted("\\udc%02x", unsigned(c));
            else if (c < 0x20)
                ok = PutFormatted("\\u%04x", unsigned(c));
            else
                ok = Put(text + i, sequence);
            if (!ok)
                return false;
            // After an invalid byte the scan moves on by one, so the bytes behind it are judged
            // afresh and a valid character there is kept.
            i += sequence == 0 ? 1 : sequence;
        }
        return Put("\"", 1);
    }

    // Has two results. False means a read or the output failed; true with printed false means the
    // type name is not known, and nothing was read or written. The caller must look at the return
    // value first.
    bool PrintBasic(const TypeTreeString& type, bool& printed)
    {
        printed = true;
        const char* name = type.c_str();
        auto is = [name](const char* candidate) { return std::strcmp(name, candidate) == 0; };
        if (is("bool"))
        {
            uint8_t v;
            return Take(v) && Put(v != 0 ? "true" : "false");
        }
        if (is("SInt8") || is("char"))
        {
            int8_t v;
            return Take(v) && PutFormatted("%d", int(v));
        }
        if (is("UInt8"))
        {
            uint8_t v;
            return Take(v) && PutFormatted("%u", unsigned(v));
        }
        if (is("SInt16") || is("short"))
        {
            int16_t v;
            return Take(v) && PutFormatted("%d", int(v));
        }
        if (is("UInt16") || is("unsigned short"))
        {
            uint16_t v;
            return Take(v) && PutFormatted("%u", unsigned(v));
        }
        // "Type*" is a persistent class identifier (the build settings' class hash keys).
        if (is("int") || is("SInt32") || is("Type*"))
        {
            int32_t v;
            return Take(v) && PutFormatted("%" PRId32, v);
        }
        if (is("unsigned int") || is("UInt32"))
        {
            uint32_t v;
            return Take(v) && PutFormatted("%" PRIu32, v);
        }
        if (is("SInt64") || is("long long"))
        {
            int64_t v;
            return Take(v) && PutFormatted("%" PRId64, v);
        }
        if (is("UInt64") || is("unsigned long long"))
        {
            uint64_t v;
            return Take(v) && PutFormatted("%" PRIu64, v);
        }
        if (is("float"))
        {
            // 9 significant digits are enough to get the same float back from the text; a double
            // needs 17.
            float v;
            return Take(v) && PutFormatted("%.9g", double(v));
        }
        if (is("double"))
        {
            double v;
            return Take(v) && PutFormatted("%.17g", v);
        }
        printed = false;
        return true;
    }

    // A container node's "Array" child: count, then the elements.
    bool PrintArray(const TypeTreeIterator& array, bool isString, int depth)
    {
        // The first child describes the count and the second one element; that second node is used
        // again for each element.
        const TypeTreeIterator sizeNode = array.Children();
        const TypeTreeIterator element = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.Next();
        if (element.IsNull())
            return Fail("an array node lacks its size or data");
        int32_t count = 0;
        if (!Take(count))
            return false;
        // A positive size gives a tight bound: with 100 bytes left and 4-byte elements, at most 25
        // fit. Otherwise the count may not exceed the bytes left, here 100. Dividing instead of
        // multiplying avoids overflow with a large count.
        const int32_t elementSize = element.GetNode()->m_ByteSize;
        const size_t left = m_Size - m_Position;
        // Every element prints something, so even empty ones are bounded by the bytes left.
        if (count < 0 || size_t(count) > (elementSize > 0 ? left / size_t(elementSize) : left))
            return Fail("an element count does not fit the object");
        // Applies just when the elements are single bytes without children. The count check above
        // already guarantees that the text lies within the object, so it is printed in one go and
        // the position moved by hand.
        if (isString && elementSize == 1 && element.Children().IsNull())
        {
            if (!PrintString(reinterpret_cast<const char*>(m_Bytes + m_Position), size_t(count)))
                return false;
            m_Position += size_t(count);
        }
        else
        {
            if (!Put("["))
                return false;
            for (int32_t i = 0; i < count; ++i)
            {
                if (!Put(i == 0 ? "\n" : ",\n") || !Indent(depth + 1) || !Print(element, depth + 1))
                    return false;
            }
            // An empty array stays on one line as "[]".
            if (count != 0 && (!Put("\n") || !Indent(depth)))
                return false;
            if (!Put("]"))
                return false;
        }
        // Array nodes come here directly from PrintValue, past the flag check in Print, so their
        // own flag is handled here. If the container node carries the flag as well, Print aligns
        // again and finds no padding left to skip.
        if ((array.GetNode()->m_MetaFlag & kMetaAlignAfter) != 0)
            return Align();
        return true;
    }

    // Chooses among three shapes: a node without children is a single value, a node whose sole
    // child is an array is shown as that array, and the rest become JSON objects with one member
    // per child.
    bool PrintValue(const TypeTreeIterator& node, int depth)
    {
        const TypeTreeIterator first = node.Children();
        if (first.IsNull())
        {
            bool printed = false;
            if (!PrintBasic(node.Type(), printed))
                return false;
            if (!printed)
            {
                // A leaf of a type this tool does not know: its bytes, when it says how many.
                const int32_t size = node.GetNode()->m_ByteSize;
                // A size below 0 leaves no way to know where the next field starts, so the walk
                // has to stop instead of guessing.
                if (size < 0 || size_t(size) > m_Size - m_Position)
                    return Fail("a field of unknown type has no size");
                if (!PutFormatted("\"<%d bytes>\"", int(size)))
                    return false;
                m_Position += size_t(size);
            }
            return true;
        }
        // Leaves out the level in between: the field appears as "name": [...] and not as an object
        // holding one array. The type name "string" is what allows the text form.
        if (first.GetNode()->m_IsArray != 0 && first.Next().IsNull())
            return PrintArray(first, node.Type() == "string", depth);
        if (!Put("{"))
            return false;
        bool firstField = true;
        for (TypeTreeIterator child = first; !child.IsNull(); child = child.Next())
        {
            // Names come from the file too, so they are escaped like any other string.
            const char* name = child.Name().c_str();
            if (!Put(firstField ? "\n" : ",\n") || !Indent(depth + 1) ||
                !PrintString(name != nullptr ? name : "", name != nullptr ? std::strlen(name) : 0) ||
                !Put(": "))
                return false;
            firstField = false;
            const bool ok = child.GetNode()->m_IsArray != 0 ? PrintArray(child, false, depth + 1)
                                                            : Print(child, depth + 1);
            if (!ok)
                return false;
        }
        // The line break needs no condition, because a node without children was dealt with above
        // and at least one field has been printed.
        return Put("\n") && Indent(depth) && Put("}");
    }

    // Null in the checking pass; nothing else differs between the two passes.
    std::FILE* m_Out;
    const uint8_t* m_Bytes;
    size_t m_Size;
    // Where the object starts in the stream; used for alignment, never to index m_Bytes.
    size_t m_Base;
    size_t m_Position = 0;
    bool m_Swap;
    // Bytes of JSON that may still be printed, indentation and punctuation included.
    uint64_t m_OutputLeft;
    bool m_Exceeded = false;
    ZeltaStr m_Error;
};
} // namespace

bool PrintObjectJson(std::FILE* out, const TypeTree& tree, const uint8_t* bytes, size_t size,
                     size_t absoluteStart, bool swap, uint64_t outputLimit, ZeltaStr& error)
{
    if (tree.Root().IsNull())
    {
        error = "the type has no tree";
        return false;
    }
    // A first pass prints nowhere: a damaged object or one over the limit prints nothing but the error,
    // without the output being held in memory.
    JsonObjectPrinter check(nullptr, bytes, size, absoluteStart, swap, outputLimit);
    // A failure here returns before anything has touched the stream.
    if (!check.Print(tree.Root(), 0))
    {
        error = check.GetError();
        return false;
    }
    // A fresh printer, because the first one has used up its position and budget. It gets the same
    // bytes, tree and limit, so it takes the same path.
    JsonObjectPrinter printer(out, bytes, size, absoluteStart, swap, outputLimit);
    const bool ok = printer.Print(tree.Root(), 0);
    // Ends the output with a line break, which is not counted against the limit.
    std::fputc('\n', out);
    if (!ok)
        error = printer.GetError();
    return ok;
}
