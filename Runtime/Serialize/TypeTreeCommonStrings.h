#pragma once
// The strings every type tree may refer to without storing them: a fixed block compiled into the
// engine. Files refer to them by offset into the block, so the block's content and order are part
// of the file format and must never change.
#include <cstddef>
#include <cstdint>

// Size in bytes of the block, terminators included.
constexpr uint32_t kCommonStringBufferSize = 1051;
// A string offset with this bit set refers to the common block.
constexpr uint32_t kCommonStringFlag = 0x80000000u;

struct CommonStringTable
{
    const char* buffer; // kCommonStringBufferSize bytes of zero-terminated strings
    uint32_t size;
};

const CommonStringTable& GetCommonStringTable();

// The pooled copy of `text`, or null when it is not a common string.
const char* FindCommonString(const char* text);
// Whether `text` points into the common block.
bool IsCommonString(const char* text);
// The common string at `offset` (without kCommonStringFlag), or null when the offset lies outside.
const char* GetCommonStringAt(uint32_t offset);
