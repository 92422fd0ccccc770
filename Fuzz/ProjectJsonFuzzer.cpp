// The builder's JSON field reader: any text, parsed as the project reader parses it, laid onto a
// layout with every kind of field (numbers of each width, bool, string, array, struct, map with
// string keys, reference), first over zeros and then over the bytes the first pass produced.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include <rapidjson/document.h>

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Tools/Build/JsonObjectBytes.h"

namespace
{
struct FuzzRecord
{
    ZeltaStr m_Name;
    bool m_Flag = false;
    int8_t m_Small = 0;
    uint16_t m_Short = 0;
    int32_t m_Int = 0;
    uint32_t m_Unsigned = 0;
    int64_t m_Long = 0;
    float m_Float = 0;
    double m_Double = 0;
    Vector3f m_Vector;
    std::vector<Vector3f> m_Points;
    std::vector<ZeltaStr> m_Names;
    std::map<ZeltaStr, int32_t> m_Table;
    PPtr<Object> m_Reference;
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Flag, "m_Flag");
        transfer.Transfer(m_Small, "m_Small");
        transfer.Align();
        transfer.Transfer(m_Short, "m_Short");
        transfer.Transfer(m_Int, "m_Int");
        transfer.Transfer(m_Unsigned, "m_Unsigned");
        transfer.Transfer(m_Long, "m_Long");
        transfer.Transfer(m_Float, "m_Float");
        transfer.Transfer(m_Double, "m_Double");
        transfer.Transfer(m_Vector, "m_Vector");
        transfer.Transfer(m_Points, "m_Points");
        transfer.Transfer(m_Names, "m_Names");
        transfer.Transfer(m_Table, "m_Table");
        transfer.Transfer(m_Reference, "m_Reference");
    }
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static TypeTree* s_Tree = nullptr;
    if (s_Tree == nullptr)
    {
        s_Tree = new TypeTree(kMemTypeTree);
        FuzzRecord record;
        GenerateTypeTreeForValue(record, "FuzzRecord", *s_Tree, kTransferPersistentIDs);
    }
    rapidjson::Document document;
    document.Parse<rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag>(
        reinterpret_cast<const char*>(data), size);
    if (document.HasParseError())
        return 0;
    dynamic_array<uint8_t> first(kMemTempAlloc), second(kMemTempAlloc);
    ZeltaStr error;
    if (WriteObjectBytesFromJson(*s_Tree, nullptr, 0, &document, nullptr, first, error))
        WriteObjectBytesFromJson(*s_Tree, first.data(), first.size(), &document, nullptr, second, error);
    return 0;
}
