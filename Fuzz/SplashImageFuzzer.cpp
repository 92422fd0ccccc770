// The start-up image comes from the application folder: PNG or JPEG bytes of any shape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "Runtime/Misc/SplashScreenImage.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    SplashImage image;
    if (DecodeSplashImage(data, size, image))
    {
        if (image.width <= 0 || image.height <= 0 ||
            image.rgba.size() != size_t(image.width) * image.height * 4)
            std::abort();
    }
    else if (!image.rgba.empty() || image.width != 0)
        std::abort();
    return 0;
}
