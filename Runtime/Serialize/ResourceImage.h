#pragma once
// A serialized file's companion file loaded whole into memory ("resG" and "res"), and the pair a file
// holds. Offsets and sizes into an image come from object data, so every fetch is range-checked.
#include <cstddef>
#include <cstdint>

#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Serialize/StreamingInfo.h"

class ResourceImage
{
public:
    ResourceImage() = default;
    ~ResourceImage();
    ResourceImage(const ResourceImage&) = delete;
    ResourceImage& operator=(const ResourceImage&) = delete;

    // Reads the whole file; logs "Resource image couldn't be loaded completely" and returns false when
    // it cannot be read to the end.
    bool Load(const char* path);
    // Takes a copy of bytes already in memory (images inside archives, tests).
    void Assign(const char* path, const void* data, size_t size);

    // `size` bytes at `offset`, or null when the range does not lie inside the image.
    const uint8_t* Fetch(size_t offset, size_t size) const;
    size_t GetSize() const { return m_Size; }
    const char* GetPath() const { return m_Path.c_str(); }

private:
    void Release();

    uint8_t* m_Data = nullptr;
    size_t m_Size = 0;
    ZeltaStr m_Path;
};

struct ResourceImageGroup
{
    ResourceImage* resourceImages[kResourceImageCount] = {};
};

// `size` bytes `offset` bytes into the group's image `kind`. Null (logged) when the image is not loaded
// or the range lies outside it; `ownerPath` names the serialized file in the message.
const uint8_t* FetchResourceImageData(const ResourceImageGroup* group, ActiveResourceImage kind,
                                      size_t offset, size_t size, const char* ownerPath);
