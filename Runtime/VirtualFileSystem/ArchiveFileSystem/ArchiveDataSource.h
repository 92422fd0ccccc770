#pragma once
// Byte access beneath an archive reader: positioned reads of the file (or memory) that holds it.
// Implementations need not be thread-safe; the reader serialises its calls.
#include <cstddef>
#include <cstdint>

class ArchiveDataSource
{
public:
    virtual ~ArchiveDataSource() = default;
    // Opens the underlying storage (the reader's MakeStorageUsed); true when already open.
    virtual bool Open() = 0;
    virtual void Close() = 0;
    // Reads up to size bytes at position; false on an I/O failure. A read at or past the end succeeds
    // with fewer (or zero) bytes.
    virtual bool ReadAt(uint64_t position, size_t size, void* buffer, size_t* bytesRead) = 0;
    // Size of the storage in bytes.
    virtual uint64_t GetSize() = 0;
    // Name used in messages.
    virtual const char* GetName() const = 0;
};

// An archive held in memory the caller keeps alive.
class ArchiveMemorySource : public ArchiveDataSource
{
public:
    ArchiveMemorySource(const void* data, size_t size, const char* name = "memory")
        : m_Data(static_cast<const uint8_t*>(data)), m_Size(size), m_Name(name)
    {
    }
    bool Open() override { return true; }
    void Close() override {}
    bool ReadAt(uint64_t position, size_t size, void* buffer, size_t* bytesRead) override;
    uint64_t GetSize() override { return m_Size; }
    const char* GetName() const override { return m_Name; }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    const char* m_Name;
};

// Reads all of size bytes; false when fewer could be read.
bool ReadExactly(ArchiveDataSource& source, uint64_t position, size_t size, void* buffer);
