/*
 * Picks a decoder by the leading bytes and turns a PNG or JPEG held in memory into tightly packed
 * RGBA rows. DecodeSplashImage empties the result first, so a decoder can fail early without
 * touching it, and one that has begun filling it empties it again. libpng reports failure by
 * return value, libjpeg by a jump back into DecodeJPEG.
 */
#include "Runtime/Misc/SplashScreenImage.h"

#include <csetjmp>
#include <cstdio>
#include <jpeglib.h>
#include <png.h>

namespace
{
// Images larger than this are refused rather than allocated.
constexpr uint64_t kMaxPixels = uint64_t(16384) * 16384;

bool DecodePNG(const uint8_t* bytes, size_t size, SplashImage& out)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, size))
        return false;
    if (uint64_t(image.width) * image.height > kMaxPixels || image.width == 0 || image.height == 0)
    {
        png_image_free(&image);
        return false;
    }
    // Set before PNG_IMAGE_SIZE is used, since the size follows from the format. libpng converts
    // palette, grey and 16-bit images to it.
    image.format = PNG_FORMAT_RGBA;
    out.rgba.resize(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, out.rgba.data(), 0, nullptr))
    {
        png_image_free(&image);
        out = SplashImage();
        return false;
    }
    out.width = int(image.width);
    out.height = int(image.height);
    return true;
}

// base must stay the first member: JpegErrorExit casts the library's pointer to it back to the
// whole struct.
struct JpegError
{
    jpeg_error_mgr base;
    jmp_buf jump;
};

// libjpeg requires that this never returns, and its default handler exits the process.
void JpegErrorExit(j_common_ptr info)
{
    longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Warnings (level -1) are counted: a damaged or cut-short file decodes with made-up rows, which is
// refused rather than drawn.
void JpegCountWarnings(j_common_ptr info, int level)
{
    if (level < 0)
        info->err->num_warnings++;
}

bool DecodeJPEG(const uint8_t* bytes, size_t size, SplashImage& out)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.base);
    error.base.error_exit = JpegErrorExit;
    error.base.emit_message = JpegCountWarnings;
    // Everything that must be freed after a jump lives outside this frame's locals.
    std::vector<uint8_t>* rows = &out.rgba;
    // Must come before the first library call that can fail. It returns 0 now and 1 when
    // JpegErrorExit jumps here.
    if (setjmp(error.jump))
    {
        jpeg_destroy_decompress(&info);
        rows->clear();
        out.width = out.height = 0;
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, bytes, static_cast<unsigned long>(size));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    // The output size is known only after the start, and the limit has to be tested before the
    // rows are allocated.
    if (uint64_t(info.output_width) * info.output_height > kMaxPixels || info.output_components != 4)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    out.width = int(info.output_width);
    out.height = int(info.output_height);
    rows->resize(size_t(out.width) * out.height * 4);
    while (info.output_scanline < info.output_height)
    {
        JSAMPROW row = rows->data() + size_t(info.output_scanline) * out.width * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    // Read after the finish call, which can still add warnings.
    const bool clean = error.base.num_warnings == 0;
    jpeg_destroy_decompress(&info);
    if (!clean)
    {
        out = SplashImage();
        return false;
    }
    return true;
}
} // namespace

bool DecodeSplashImage(const uint8_t* bytes, size_t size, SplashImage& out)
{
    out = SplashImage();
    // Four bytes are needed for the signature tests below.
    if (!bytes || size < 4)
        return false;
    if (bytes[0] == 0x89 && bytes[1] == 'P' && bytes[2] == 'N' && bytes[3] == 'G')
        return DecodePNG(bytes, size, out);
    if (bytes[0] == 0xFF && bytes[1] == 0xD8)
        return DecodeJPEG(bytes, size, out);
    return false;
}
