#pragma once
// A 3D texture: depth slices halving with each mip level, uploaded through the device's 3D entry point.
#include "Runtime/Graphics/LayeredTexture.h"

class Texture3D : public LayeredTexture
{
    ZELTA_DECLARE_OBJECT(Texture3D)
public:
    Texture3D(MemLabelId label, ObjectCreationMode mode);

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    bool UploadImage(const uint8_t* data, size_t size, int format) override;
};
