#pragma once
// A texture array: depth elements of one size, each a whole mip chain, uploaded through the device's
// array entry point; block formats the device cannot sample are decoded element by element.
#include "Runtime/Graphics/LayeredTexture.h"

class Texture2DArray : public LayeredTexture
{
    ZELTA_DECLARE_OBJECT(Texture2DArray)
public:
    Texture2DArray(MemLabelId label, ObjectCreationMode mode);

    DECLARE_OBJECT_SERIALIZE()
public:
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

protected:
    bool UploadImage(const uint8_t* data, size_t size, int format) override;
};
