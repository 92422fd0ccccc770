#pragma once
// Collects the bulk data that objects hand to TransferResourceImage while a serialized file is
// written, one byte array per companion image ("resG", "res", "resS"), and gives each piece the
// StreamingInfo the reader resolves: its offset in the image, its size and the image's path.
#include <cstddef>
#include <cstdint>

#include "Runtime/Containers/dynamic_array.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Serialize/StreamingInfo.h"

class ResourceImageWriter
{
public:
    // Pieces start on this boundary, the alignment the reader gives the loaded images.
    static constexpr size_t kPieceAlignment = 16;

    // `filePath` is the serialized file's path; the images are named by appending their extension.
    explicit ResourceImageWriter(const char* filePath);

    const ZeltaStr& GetFilePath() const { return m_FilePath; }
    ZeltaStr GetImagePath(ActiveResourceImage kind) const;

    // Appends `size` bytes to the image `kind` and describes where they went. False (logged, `info`
    // untouched) for an unknown kind or an image that would outgrow the 32-bit offsets.
    bool Append(ActiveResourceImage kind, const void* data, uint32_t size, StreamingInfo& info);

    const dynamic_array<uint8_t>& GetImage(ActiveResourceImage kind) const { return m_Images[kind]; }

    // Writes every non-empty image next to the file. False (logged) on failure.
    bool WriteFiles() const;

private:
    ZeltaStr m_FilePath;
    dynamic_array<uint8_t> m_Images[kActiveResourceImageKinds];
};
