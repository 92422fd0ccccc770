#pragma once
// The constants and records of the serialized file format shared by its reader, its writer and the
// tools that look into files.
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Utilities/ZeltaGUID.h"

// The oldest and newest layouts read. Format 1 is refused; above the newest is "too new".
constexpr int kSerializedFileOldestVersion = 2;
constexpr int kSerializedFileCurrentVersion = 17;
// The fixed header of format 9 on (and the smallest stream a file can be).
constexpr size_t kSerializedFileHeaderSize = 20;
// The build target this player accepts in files of format 8 on.
constexpr int32_t kSerializedFileBuildTarget = 34;

// The results of opening a file.
enum class SerializedFileReadResult : int8_t
{
    kOk = 0,
    kTooNew = 1,
    kFailed = -1,
};
inline constexpr SerializedFileReadResult kSerializedFileReadOk = SerializedFileReadResult::kOk;
inline constexpr SerializedFileReadResult kSerializedFileReadTooNew = SerializedFileReadResult::kTooNew;
inline constexpr SerializedFileReadResult kSerializedFileReadFailed = SerializedFileReadResult::kFailed;

// A 16-byte hash as files store it: four 32-bit words in the file's byte order.
struct SerializedHash128
{
    uint32_t words[4] = {0, 0, 0, 0};

    bool operator==(const SerializedHash128& other) const
    {
        return words[0] == other.words[0] && words[1] == other.words[1] && words[2] == other.words[2] &&
               words[3] == other.words[3];
    }
    bool operator!=(const SerializedHash128& other) const { return !(*this == other); }
};

// Another file a serialized file refers to. A reference with "m_FileID" n >= 1 names externals[n - 1].
struct FileIdentifier
{
    ZeltaStr pathName;
    int32_t type = 0;
    ZeltaGUID guid;
};
