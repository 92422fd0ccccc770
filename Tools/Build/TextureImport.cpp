// Images through libpng and libjpeg, into RGBA32 textures. Rows are stored bottom row first, the
// engine's texture origin, so that texture coordinates with the origin at the bottom left (as the
// mesh importer makes them) sample the image upright. Mip levels are 2x2 box-filtered.
#include <png.h>
#include <squish.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jpeglib.h>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/GfxDevice/GfxDeviceResources.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Tools/Build/AssetImport.h"
#include "Tools/Build/BuildOutput.h"
#include "Tools/Build/BuildProcess.h"

namespace
{
// Decodes a PNG held in memory into tightly packed RGBA rows, top row first, with libpng's
// simplified API. The size outputs are set only on success, but `rgba` may already have been
// resized when it returns false, so callers must go by the return value.
bool DecodePng(const dynamic_array<uint8_t>& file, int& width, int& height, dynamic_array<uint8_t>& rgba)
{
    png_image image;
    std::memset(&image, 0, sizeof(image));
    // libpng checks the version field and wants the rest of the struct zeroed before the read
    // begins.
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, file.data(), file.size()))
        return false;
    // The header read fills in the file's own format. Overwriting it asks libpng to convert
    // palette, grey and 16-bit images to 8-bit RGBA, and it has to happen before PNG_IMAGE_SIZE,
    // which computes from this field.
    image.format = PNG_FORMAT_RGBA;
    // With both sides capped at 16384 the buffer is at most 16384 * 16384 * 4 = 1073741824 bytes,
    // which still fits the 32-bit arithmetic of PNG_IMAGE_SIZE.
    if (image.width == 0 || image.height == 0 || image.width > 16384 || image.height > 16384)
    {
        // A read that has begun but will not be finished must be freed by hand;
        // png_image_finish_read releases the image itself, whether it succeeds or fails.
        png_image_free(&image);
        return false;
    }
    rgba.resize_uninitialized(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr))
        return false;
    width = int(image.width);
    height = int(image.height);
    return true;
}

// libjpeg hands its error callback only a pointer to the manager. As `manager` is the first
// member, that pointer is also the address of the whole struct, which is how OnJpegError reaches
// `jump`. Keep it first.
struct JpegError
{
    jpeg_error_mgr manager;
    std::jmp_buf jump;
};

// Replaces libjpeg's default error_exit, which would end the process. It must not return, because
// libjpeg does not expect to continue after a fatal error, so it jumps back to the setjmp in
// DecodeJpeg.
void OnJpegError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Gives the same result as DecodePng, packed RGBA with the top row first, but fatal libjpeg errors
// arrive by longjmp instead of a return value. The outputs may be partly written on failure.
bool DecodeJpeg(const dynamic_array<uint8_t>& file, int& width, int& height, dynamic_array<uint8_t>& rgba)
{
    jpeg_decompress_struct info;
    JpegError error;
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = OnJpegError;
    // setjmp returns 0 when first called and 1 when OnJpegError jumps here, so this branch is the
    // common cleanup for a fatal error in the libjpeg calls below.
    if (setjmp(error.jump) != 0)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, file.data(), static_cast<unsigned long>(file.size()));
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || info.image_width > 16384 ||
        info.image_height > 16384)
    {
        jpeg_destroy_decompress(&info);
        return false;
    }
    // Must be set after jpeg_read_header, which chooses a default output space, and before
    // jpeg_start_decompress, which fixes the conversion. JCS_EXT_RGBA is a libjpeg-turbo extension
    // that fills the alpha byte with 255, as JPEG has no alpha.
    info.out_color_space = JCS_EXT_RGBA;
    jpeg_start_decompress(&info);
    // The output dimensions are settled by jpeg_start_decompress, so they are read only after it.
    width = int(info.output_width);
    height = int(info.output_height);
    rgba.resize_uninitialized(size_t(width) * size_t(height) * 4);
    while (info.output_scanline < info.output_height)
    {
        // libjpeg advances output_scanline itself as it delivers rows, so the destination is
        // recomputed from it on each pass.
        JSAMPROW row = rgba.data() + size_t(info.output_scanline) * size_t(width) * 4;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}
} // namespace

// Picks the decoder by the file's leading bytes, not by its extension, so a JPEG named .png still
// loads. An unknown signature and a failed decode end in the same message. Rows come back top
// first; ImportTexture turns them over.
bool DecodeImage(const ZeltaStr& path, int& width, int& height, dynamic_array<uint8_t>& rgba, ZeltaStr& error)
{
    dynamic_array<uint8_t> file(kMemTools);
    if (!ReadWholeFile(path, file))
    {
        error = "cannot read '" + path + "'";
        return false;
    }
    // The size tests come first so that a short or empty file is never read past its end.
    const bool png = file.size() >= 8 && std::memcmp(file.data(), "\x89PNG", 4) == 0;
    const bool jpeg = file.size() >= 3 && file[0] == 0xFF && file[1] == 0xD8;
    if ((png && DecodePng(file, width, height, rgba)) || (jpeg && DecodeJpeg(file, width, height, rgba)))
        return true;
    error = "'" + path + "' is not a readable PNG or JPEG image";
    return false;
}

// Decodes the image, flips it, appends the mip levels and loads the whole chain into a new RGBA32
// texture. `options` must be a JSON object, since HasMember requires one. Returns null with
// `error` set on failure; on success the texture is left to the caller.
Texture2D* ImportTexture(const ZeltaStr& path, const rapidjson::Value& options, ZeltaStr& error)
{
    bool mipmaps = true;
    if (options.HasMember("mipmaps"))
    {
        if (!options["mipmaps"].IsBool())
        {
            error = "\"mipmaps\" must be true or false";
            return nullptr;
        }
        mipmaps = options["mipmaps"].GetBool();
    }
    // Only the validity of the option matters here: a bad value is refused before the image is
    // decoded, while the texture stays RGBA32 whatever was chosen. CompressTextureChain does the
    // encoding from such a chain.
    if (GetTextureCompression(options, error) < 0)
        return nullptr;
    int width = 0, height = 0;
    dynamic_array<uint8_t> rgba(kMemTools);
    if (!DecodeImage(path, width, height, rgba, error))
        return nullptr;
    // Bottom row first.
    dynamic_array<uint8_t> chain(kMemTools);
    const size_t rowBytes = size_t(width) * 4;
    chain.resize_uninitialized(rgba.size());
    // For a height of 3, stored row 0 comes from decoded row 2, row 1 from 1 and row 2 from 0.
    for (int y = 0; y < height; ++y)
        std::memcpy(chain.data() + size_t(y) * rowBytes, rgba.data() + size_t(height - 1 - y) * rowBytes,
                    rowBytes);
    int levelWidth = width, levelHeight = height;
    size_t levelStart = 0;
    // Each pass builds the next level from the previous one and appends it, down to 1x1. A 4x2
    // image gives 2x1 and then 1x1, so the chain holds 32 + 8 + 4 = 44 bytes.
    while (mipmaps && (levelWidth > 1 || levelHeight > 1))
    {
        const int nextWidth = levelWidth > 1 ? levelWidth / 2 : 1;
        const int nextHeight = levelHeight > 1 ? levelHeight / 2 : 1;
        const size_t nextStart = chain.size();
        // Growing the chain may move its storage, so the filter below addresses both levels by
        // offsets into `chain` rather than by pointers kept from before.
        chain.resize_uninitialized(nextStart + size_t(nextWidth) * size_t(nextHeight) * 4);
        for (int y = 0; y < nextHeight; ++y)
        {
            for (int x = 0; x < nextWidth; ++x)
            {
                for (int c = 0; c < 4; ++c)
                {
                    unsigned sum = 0;
                    for (int dy = 0; dy < 2; ++dy)
                    {
                        for (int dx = 0; dx < 2; ++dx)
                        {
                            // The clamp matters once a side has shrunk to 1. In a 4x1 level the
                            // second sample row would be row 1, so row 0 is read twice; the sum
                            // still has four terms and the division by 4 stays right.
                            const int sx = x * 2 + dx < levelWidth ? x * 2 + dx : levelWidth - 1;
                            const int sy = y * 2 + dy < levelHeight ? y * 2 + dy : levelHeight - 1;
                            sum += chain[levelStart + (size_t(sy) * size_t(levelWidth) + size_t(sx)) * 4 +
                                         size_t(c)];
                        }
                    }
                    // Adding 2 rounds to nearest: samples 0, 0, 1, 1 sum to 2 and give 1. Four
                    // samples of 255 give 1022 / 4 = 255, so the byte cannot overflow.
                    chain[nextStart + (size_t(y) * size_t(nextWidth) + size_t(x)) * 4 + size_t(c)] =
                        uint8_t((sum + 2) / 4);
                }
            }
        }
        levelStart = nextStart;
        levelWidth = nextWidth;
        levelHeight = nextHeight;
    }
    Texture2D* texture = static_cast<Texture2D*>(
        Object::Produce(TypeOf<Texture2D>(), 0, kMemBaseObject, kObjectCreateDefault));
    texture->Reset();
    // The size passed has to match the mipmap setting: `chain` holds just the base level when
    // mipmaps are off.
    if (!texture->InitTexture(width, height, kTexFormatRGBA32, mipmaps) ||
        !texture->LoadRawTextureData(chain.data(), chain.size()))
    {
        DestroySingleObject(texture);
        error = "the engine refused the texture of '" + path + "'";
        return nullptr;
    }
    return texture;
}

// Maps the "compression" option to a texture format. A missing option means uncompressed; a value
// that is not a string, or not a known name, gives -1 with `error` set, which ImportTexture tests
// as less than zero.
int GetTextureCompression(const rapidjson::Value& options, ZeltaStr& error)
{
    if (!options.HasMember("compression"))
        return kTexFormatRGBA32;
    const rapidjson::Value& value = options["compression"];
    if (value.IsString() && std::strcmp(value.GetString(), "none") == 0)
        return kTexFormatRGBA32;
    if (value.IsString() && std::strcmp(value.GetString(), "dxt1") == 0)
        return kTexFormatDXT1;
    if (value.IsString() && std::strcmp(value.GetString(), "dxt5") == 0)
        return kTexFormatDXT5;
    for (int i = 0; value.IsString() && i < kAstcBlockSizeCount; ++i)
    {
        // The format is the table index added to kTexFormatASTCFirst, and CompressTextureChain
        // subtracts it again to find the block size, so kAstcBlockSizes must keep the order of the
        // ASTC formats.
        if (std::strcmp(value.GetString(), kAstcBlockSizes[i].name) == 0)
            return kTexFormatASTCFirst + i;
    }
    error = "\"compression\" takes \"none\", \"dxt1\", \"dxt5\" or \"astc4x4\" ... \"astc12x12\"";
    return -1;
}

namespace
{
// ASTC through the astcenc program, one level at a time: the level is written as a PNG in the order
// the texture stores its rows, compressed, and the blocks after the 16-byte file header kept.
bool CompressAstcLevel(const uint8_t* rgba, int width, int height, const AstcBlockSize& block,
                       const ZeltaStr& folder, dynamic_array<uint8_t>& out, ZeltaStr& error)
{
    const ZeltaStr png = folder + "/level.png", astc = folder + "/level.astc";
    png_image image;
    std::memset(&image, 0, sizeof(image));
    image.version = PNG_IMAGE_VERSION;
    image.width = png_uint_32(width);
    image.height = png_uint_32(height);
    image.format = PNG_FORMAT_RGBA;
    // A row stride of 0 means tightly packed rows, which is how the chain stores each level.
    if (!png_image_write_to_file(&image, png.c_str(), 0, rgba, 0, nullptr))
    {
        error = "cannot write a texture level for astcenc";
        return false;
    }
    char size[16];
    std::snprintf(size, sizeof(size), "%dx%d", block.width, block.height);
    ZeltaStr output;
    if (RunProgram({"astcenc", "-cl", png, astc, size, "-medium", "-silent"}, output) != 0)
    {
        error = "astcenc failed: " + output;
        return false;
    }
    dynamic_array<uint8_t> file(kMemTools);
    // Partly covered blocks at the edges count as whole ones. A 100x10 level with 6x6 blocks needs
    // 17 * 2 = 34 blocks, hence a file of 16 + 34 * 16 = 560 bytes.
    const size_t blocks =
        size_t((width + block.width - 1) / block.width) * size_t((height + block.height - 1) / block.height);
    constexpr size_t kAstcHeaderSize = 16;
    // An exact size match guards the copy below and also catches output made for other dimensions
    // or another block size.
    if (!ReadWholeFile(astc, file) || file.size() != kAstcHeaderSize + blocks * 16)
    {
        error = "astcenc wrote no image of the expected size";
        return false;
    }
    // Appends, so the levels end up back to back in `out` in the order CompressTextureChain passes
    // them.
    const size_t at = out.size();
    out.resize_uninitialized(at + blocks * 16);
    std::memcpy(out.data() + at, file.data() + kAstcHeaderSize, blocks * 16);
    return true;
}
} // namespace

// Encodes every mip level of an RGBA32 chain laid out as ImportTexture builds it, replacing the
// contents of `out`. Any format other than ASTC and DXT1 takes the DXT5 path, so an uncompressed
// format must not be passed. After a failure `out` may hold the levels already done.
bool CompressTextureChain(const Texture2D& texture, int format, dynamic_array<uint8_t>& out, ZeltaStr& error)
{
    if (format >= kTexFormatASTCFirst && format < kTexFormatASTCFirst + kAstcBlockSizeCount)
    {
        // One folder serves the whole chain; each level overwrites the level.png and level.astc of
        // the one before.
        TemporaryFolder folder;
        if (folder.path.empty())
        {
            error = "cannot make a temporary folder";
            return false;
        }
        const std::vector<uint8_t>& chain = texture.GetImageData();
        out.clear();
        size_t at = 0;
        for (int level = 0; level < texture.GetMipCount(); ++level)
        {
            // Shifting gives the same sizes as the repeated halving in ImportTexture, with 1 as
            // the floor: for 8x2, level 2 is 2 wide, and 2 >> 2 = 0 becomes 1 high.
            const int width = texture.GetDataWidth() >> level > 0 ? texture.GetDataWidth() >> level : 1;
            const int height = texture.GetDataHeight() >> level > 0 ? texture.GetDataHeight() >> level : 1;
            if (at + size_t(width) * size_t(height) * 4 > chain.size() ||
                !CompressAstcLevel(chain.data() + at, width, height,
                                   kAstcBlockSizes[format - kTexFormatASTCFirst], folder.path, out, error))
            {
                // CompressAstcLevel sets `error` whenever it fails, so an empty one means the
                // length test stopped the loop. This relies on the caller passing `error` in
                // empty.
                if (error.empty())
                    error = "the texture's image is shorter than its mip chain";
                return false;
            }
            at += size_t(width) * size_t(height) * 4;
        }
        return true;
    }
    const int flags =
        (format == kTexFormatDXT1 ? squish::kDxt1 : squish::kDxt5) | squish::kColourIterativeClusterFit;
    const std::vector<uint8_t>& chain = texture.GetImageData();
    out.clear();
    size_t at = 0;
    for (int level = 0; level < texture.GetMipCount(); ++level)
    {
        const int width = texture.GetDataWidth() >> level > 0 ? texture.GetDataWidth() >> level : 1;
        const int height = texture.GetDataHeight() >> level > 0 ? texture.GetDataHeight() >> level : 1;
        const size_t levelBytes = size_t(width) * size_t(height) * 4;
        if (at + levelBytes > chain.size())
        {
            error = "the texture's image is shorter than its mip chain";
            return false;
        }
        const size_t start = out.size();
        // squish stores whole 4x4 blocks, 8 bytes each for DXT1 and 16 for DXT5. A 10x6 level
        // takes 3 * 2 = 6 blocks, 48 or 96 bytes, and even a 1x1 level takes a full block.
        out.resize_initialized(start + size_t(squish::GetStorageRequirements(width, height, flags)), 0);
        squish::CompressImage(chain.data() + at, width, height, out.data() + start, flags);
        at += levelBytes;
    }
    return true;
}
