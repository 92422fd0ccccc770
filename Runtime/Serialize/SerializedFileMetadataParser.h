#pragma once
// Parses a serialized file's metadata block (read whole into memory) into the file: engine version,
// build target, types, object table, script references and external files. Every read is checked
// against the block; every count is bounded by the bytes left before anything is sized by it; every
// index is range-checked. The first failure logs its reason and fails the whole file.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Serialize/SwapEndianBytes.h"

class SerializedFile;

class SerializedFileMetadataParser
{
public:
    SerializedFileMetadataParser(SerializedFile& file, const uint8_t* data, size_t size, bool swap)
        : m_File(file), m_Begin(data), m_Cursor(data), m_End(data + size), m_Swap(swap)
    {
    }

    bool Parse();

private:
    template <class T>
    bool Read(T& value)
    {
        if (size_t(m_End - m_Cursor) < sizeof(T))
            return Fail("the metadata ends early");
        std::memcpy(&value, m_Cursor, sizeof(T));
        m_Cursor += sizeof(T);
        if (m_Swap)
            SwapEndianBytes(value);
        return true;
    }
    bool ReadString(ZeltaStr* out);
    // Rounds the cursor up to a multiple of 4 from the start of the block.
    bool Align4();
    // A count of records of at least `minimumRecordSize` bytes each that must fit what is left.
    bool ReadCount(int32_t& count, size_t minimumRecordSize, const char* what);
    bool Fail(const char* reason);

    bool ReadTypes();
    bool ReadObjects();
    bool ReadScriptTypes();
    bool ReadExternals();
    bool CheckIndices();

    SerializedFile& m_File;
    const uint8_t* m_Begin;
    const uint8_t* m_Cursor;
    const uint8_t* m_End;
    bool m_Swap;
    bool m_Failed = false;
};
