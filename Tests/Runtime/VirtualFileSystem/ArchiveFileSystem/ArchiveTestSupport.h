/*
 * Turns files and hand-written fields into byte vectors, and those vectors into archive readers
 * whose nodes can be read back whole. The fixture directory is filled once, on the first request,
 * by a Python script run through the shell, and is removed when static objects are destroyed. The
 * script is named by a relative path, so the tests must start in the directory that holds Tests. A
 * reader obtained here belongs to the caller, who ends it with Release.
 */
#pragma once
// Helpers of the archive tests: files read whole, readers over memory, fixtures made by independent
// tools, and archives written field by field.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "Runtime/Allocator/MemoryMacros.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageReader.h"

namespace ArchiveTest
{
// Big-endian field writer for hand-made archives.
struct Bytes
{
    // Each writer appends here and returns the object, so calls chain: U16(0x0102).U32(3) gives 01
    // 02 00 00 00 03.
    std::vector<uint8_t> data;
    Bytes& U16(uint16_t v);
    Bytes& U32(uint32_t v);
    Bytes& U64(uint64_t v);
    Bytes& Str(const char* text);
    Bytes& Raw(const void* p, size_t n);
    Bytes& Raw(const std::vector<uint8_t>& v) { return Raw(v.data(), v.size()); }
};

// A file that cannot be opened gives an empty vector, the same as an empty file. The stream buffer
// iterators take every byte, white space included.
inline std::vector<uint8_t> ReadWholeFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteWholeFile(const std::string& path, const std::vector<uint8_t>& data)
{
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), std::streamsize(data.size()));
}

inline std::string MakeTemporaryDirectory()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "zelta-archive-XXXXXX").string();
    // mkdtemp writes the chosen name over the six X characters, so it needs the string's own
    // writable buffer. Failure gives an empty string.
    const char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

inline void RemoveTree(const std::string& path)
{
    // The overload with an error code reports file system errors without throwing, which matters
    // because this also runs from a destructor.
    std::error_code error;
    std::filesystem::remove_all(path, error);
}

namespace Detail
{
struct FixtureHolder
{
    std::string directory;
    ~FixtureHolder()
    {
        if (!directory.empty())
            RemoveTree(directory);
    }
};
} // namespace Detail

inline const std::string& FixtureDirectory()
{
    static Detail::FixtureHolder holder;
    // An empty name means that nothing was made yet. Once it is set the script is not run again,
    // even if it failed.
    if (holder.directory.empty())
    {
        holder.directory = MakeTemporaryDirectory();
        const std::string command = "/usr/bin/python3 Tests/Runtime/VirtualFileSystem/ArchiveFileSystem/"
                                    "MakeArchiveFixtures.py '" +
                                    holder.directory + "'";
        const int status = std::system(command.c_str());
        // This is EXPECT because ASSERT returns without a value and cannot be used in a function
        // that returns one.
        EXPECT_EQ(status, 0) << "fixture script failed (needs python3-lz4 and xz-utils): " << command;
    }
    return holder.directory;
}

inline ArchiveStorageReader* OpenMemoryArchive(const std::vector<uint8_t>& bytes)
{
    ArchiveStorageReader* reader = ZELTA_NEW(ArchiveStorageReader, kMemArchive)();
    ArchiveDataSource* source =
        ZELTA_NEW(ArchiveMemorySource, kMemArchive)(bytes.data(), bytes.size(), "test");
    // A refused archive comes back as null with the reader already released, so callers test only
    // the pointer.
    if (!reader->Initialize(source))
    {
        reader->Release();
        return nullptr;
    }
    return reader;
}

inline std::vector<uint8_t> ReadNode(ArchiveStorageReader& reader, const ArchiveNode& node)
{
    std::vector<uint8_t> out(node.size);
    uint64_t bytesRead = 0;
    EXPECT_EQ(reader.Read(node.offset, node.size, out.data(), &bytesRead), kArchiveReaderOk);
    EXPECT_EQ(bytesRead, node.size);
    return out;
}

inline Bytes& Bytes::U16(uint16_t v)
{
    data.push_back(uint8_t(v >> 8));
    data.push_back(uint8_t(v));
    return *this;
}

inline Bytes& Bytes::U32(uint32_t v)
{
    // The shift has to be signed: the loop ends when it goes from 0 to -8.
    for (int shift = 24; shift >= 0; shift -= 8)
        data.push_back(uint8_t(v >> shift));
    return *this;
}

inline Bytes& Bytes::U64(uint64_t v)
{
    U32(uint32_t(v >> 32));
    return U32(uint32_t(v));
}

inline Bytes& Bytes::Str(const char* text)
{
    while (*text)
        data.push_back(uint8_t(*text++));
    data.push_back(0);
    return *this;
}

inline Bytes& Bytes::Raw(const void* p, size_t n)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(p);
    // The source must not lie inside data itself, since insert may move the elements while copying
    // them.
    data.insert(data.end(), bytes, bytes + n);
    return *this;
}
} // namespace ArchiveTest
