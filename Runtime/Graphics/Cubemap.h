#pragma once
// A cube map: the two-dimensional texture's serialized form with six square images, the faces
// +X, -X, +Y, -Y, +Z, -Z, each with its mip chain, uploaded through the device's cube entry point.
#include "Runtime/Graphics/Texture2D.h"

class Cubemap : public Texture2D
{
    ZELTA_DECLARE_OBJECT(Cubemap)
public:
    Cubemap(MemLabelId label, ObjectCreationMode mode);
    ~Cubemap() override;

    // Six empty faces of size x size; false (logged) for a bad size or format.
    bool InitCubemap(int size, int format, bool mipChain);
    // False (logged) unless there are six square faces the device can take.
    bool UploadToGfxDevice() override;
    void ApplySettings() override;
};
