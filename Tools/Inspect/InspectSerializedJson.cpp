#include "Tools/Inspect/InspectSerializedJson.h"

#include <cinttypes>
#include <cstring>

#include "Runtime/Serialize/SwapEndianBytes.h"
#include "Runtime/Serialize/TransferFunctions/TransferFlags.h"
#include "Runtime/Serialize/TypeTree.h"

namespace
{
class JsonObjectPrinter
{
public:
    JsonObjectPrinter(std::FILE* out, const uint8_t* bytes, size_t size, size_t base, bool swap)
        : m_Out(out), m_Bytes(bytes), m_Size(size), m_Base(base), m_Swap(swap)
    {
    }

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
    bool Fail(const char* what)
    {
        m_Error = what;
        return false;
    }
    bool Align()
    {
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
        if (m_Size - m_Position < sizeof(T))
            return Fail("the object ends early");
        std::memcpy(&value, m_Bytes + m_Position, sizeof(T));
        m_Position += sizeof(T);
        if (m_Swap)
            SwapEndianBytes(value);
        return true;
    }
    void Indent(int depth)
    {
        for (int i = 0; i < depth; ++i)
            std::fputs("  ", m_Out);
    }
    void PrintString(const char* text, size_t length)
    {
        std::fputc('"', m_Out);
        for (size_t i = 0; i < length; ++i)
        {
            const unsigned char c = static_cast<unsigned char>(text[i]);
            if (c == '"' || c == '\\')
                std::fprintf(m_Out, "\\%c", c);
            else if (c < 0x20 || c >= 0x7F)
                std::fprintf(m_Out, "\\u%04x", c);
            else
                std::fputc(c, m_Out);
        }
        std::fputc('"', m_Out);
    }

    bool PrintBasic(const TypeTreeString& type, bool& printed)
    {
        printed = true;
        const char* name = type.c_str();
        auto is = [name](const char* candidate) { return std::strcmp(name, candidate) == 0; };
        if (is("bool"))
        {
            uint8_t v;
            return Take(v) && (std::fputs(v != 0 ? "true" : "false", m_Out), true);
        }
        if (is("SInt8") || is("char"))
        {
            int8_t v;
            return Take(v) && (std::fprintf(m_Out, "%d", v), true);
        }
        if (is("UInt8"))
        {
            uint8_t v;
            return Take(v) && (std::fprintf(m_Out, "%u", v), true);
        }
        if (is("SInt16") || is("short"))
        {
            int16_t v;
            return Take(v) && (std::fprintf(m_Out, "%d", v), true);
        }
        if (is("UInt16") || is("unsigned short"))
        {
            uint16_t v;
            return Take(v) && (std::fprintf(m_Out, "%u", v), true);
        }
        if (is("int") || is("SInt32"))
        {
            int32_t v;
            return Take(v) && (std::fprintf(m_Out, "%" PRId32, v), true);
        }
        if (is("unsigned int") || is("UInt32"))
        {
            uint32_t v;
            return Take(v) && (std::fprintf(m_Out, "%" PRIu32, v), true);
        }
        if (is("SInt64") || is("long long"))
        {
            int64_t v;
            return Take(v) && (std::fprintf(m_Out, "%" PRId64, v), true);
        }
        if (is("UInt64") || is("unsigned long long"))
        {
            uint64_t v;
            return Take(v) && (std::fprintf(m_Out, "%" PRIu64, v), true);
        }
        if (is("float"))
        {
            float v;
            return Take(v) && (std::fprintf(m_Out, "%.9g", double(v)), true);
        }
        if (is("double"))
        {
            double v;
            return Take(v) && (std::fprintf(m_Out, "%.17g", v), true);
        }
        printed = false;
        return true;
    }

    // A container node's "Array" child: count, then the elements.
    bool PrintArray(const TypeTreeIterator& array, bool isString, int depth)
    {
        const TypeTreeIterator sizeNode = array.Children();
        const TypeTreeIterator element = sizeNode.IsNull() ? TypeTreeIterator() : sizeNode.Next();
        if (element.IsNull())
            return Fail("an array node lacks its size or data");
        int32_t count = 0;
        if (!Take(count))
            return false;
        const int32_t elementSize = element.GetNode()->m_ByteSize;
        const size_t left = m_Size - m_Position;
        // Every element prints something, so even empty ones are bounded by the bytes left.
        if (count < 0 || size_t(count) > (elementSize > 0 ? left / size_t(elementSize) : left))
            return Fail("an element count does not fit the object");
        if (isString && elementSize == 1 && element.Children().IsNull())
        {
            PrintString(reinterpret_cast<const char*>(m_Bytes + m_Position), size_t(count));
            m_Position += size_t(count);
        }
        else
        {
            std::fputs("[", m_Out);
            for (int32_t i = 0; i < count; ++i)
            {
                std::fputs(i == 0 ? "\n" : ",\n", m_Out);
                Indent(depth + 1);
                if (!Print(element, depth + 1))
                    return false;
            }
            if (count != 0)
            {
                std::fputs("\n", m_Out);
                Indent(depth);
            }
            std::fputs("]", m_Out);
        }
        if ((array.GetNode()->m_MetaFlag & kMetaAlignAfter) != 0)
            return Align();
        return true;
    }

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
                if (size < 0 || size_t(size) > m_Size - m_Position)
                    return Fail("a field of unknown type has no size");
                std::fprintf(m_Out, "\"<%d bytes>\"", size);
                m_Position += size_t(size);
            }
            return true;
        }
        if (first.GetNode()->m_IsArray != 0 && first.Next().IsNull())
            return PrintArray(first, node.Type() == "string", depth);
        std::fputs("{", m_Out);
        bool firstField = true;
        for (TypeTreeIterator child = first; !child.IsNull(); child = child.Next())
        {
            std::fputs(firstField ? "\n" : ",\n", m_Out);
            firstField = false;
            Indent(depth + 1);
            const char* name = child.Name().c_str();
            PrintString(name != nullptr ? name : "", name != nullptr ? std::strlen(name) : 0);
            std::fputs(": ", m_Out);
            const bool ok = child.GetNode()->m_IsArray != 0 ? PrintArray(child, false, depth + 1)
                                                            : Print(child, depth + 1);
            if (!ok)
                return false;
        }
        std::fputs("\n", m_Out);
        Indent(depth);
        std::fputs("}", m_Out);
        return true;
    }

    std::FILE* m_Out;
    const uint8_t* m_Bytes;
    size_t m_Size;
    size_t m_Base;
    size_t m_Position = 0;
    bool m_Swap;
    ZeltaStr m_Error;
};
} // namespace

bool PrintObjectJson(std::FILE* out, const TypeTree& tree, const uint8_t* bytes, size_t size,
                     size_t absoluteStart, bool swap, ZeltaStr& error)
{
    if (tree.Root().IsNull())
    {
        error = "the type has no tree";
        return false;
    }
    JsonObjectPrinter printer(out, bytes, size, absoluteStart, swap);
    const bool ok = printer.Print(tree.Root(), 0);
    std::fputs("\n", out);
    if (!ok)
        error = printer.GetError();
    return ok;
}
