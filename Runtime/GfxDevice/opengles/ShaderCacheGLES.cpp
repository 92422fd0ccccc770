// The program binary cache in the temporary cache folder. Entries are named by the MD5 of the stage
// texts; a "version" file ties the folder to this engine build and operating system.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>
#include <vector>

#include "Runtime/GfxDevice/opengles/ApiGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Logging/LogAssert.h"

namespace
{
// Empty means the cache is off: the load and store functions then return at once. It is set only
// after the version file matched or was written, and it ends with a slash, so entry names are
// appended directly.
std::string gShaderCacheFolder;
// Raising this makes the version file of every existing folder differ, so the next
// InitShaderCacheGLES drops the old entries. Do so when the layout of an entry changes.
constexpr uint32_t kShaderCacheVersion = 1;

void MD5Bytes(const void* data, size_t size, unsigned char out[16])
{
    unsigned int length = 0;
    EVP_Digest(data, size, out, &length, EVP_md5(), nullptr);
}

// High half first: the byte 0x3f gives "3f", so a 16-byte digest becomes a 32-character file name.
std::string Hex(const unsigned char* bytes, size_t count)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string s;
    for (size_t i = 0; i < count; ++i)
    {
        s += kDigits[bytes[i] >> 4];
        s += kDigits[bytes[i] & 15];
    }
    return s;
}

// Version word, then MD5 of the engine version (with its terminating zero) followed by the system.
std::vector<unsigned char> MakeVersionFile(const char* engineVersion)
{
    // The kept zero separates the two parts: "1.2" followed by "3x" cannot hash like "1.23"
    // followed by "x".
    std::vector<unsigned char> input(engineVersion, engineVersion + std::strlen(engineVersion) + 1);
    utsname u;
    // If uname fails, the digest covers the engine version alone.
    if (uname(&u) == 0)
    {
        const std::string os = std::string(u.sysname) + " " + u.release + " " + u.machine;
        input.insert(input.end(), os.begin(), os.end());
    }
    unsigned char digest[16];
    MD5Bytes(input.data(), input.size(), digest);
    std::vector<unsigned char> file(20);
    std::memcpy(file.data(), &kShaderCacheVersion, 4);
    std::memcpy(file.data() + 4, digest, 16);
    return file;
}

// An empty file is a success with an empty result, so callers check the size themselves. On a read
// error, out may hold part of the file.
bool ReadFile(const std::string& path, std::vector<unsigned char>& out)
{
    FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    out.clear();
    unsigned char buffer[65536];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof(buffer), f)) > 0)
        out.insert(out.end(), buffer, buffer + n);
    const bool ok = !std::ferror(f);
    std::fclose(f);
    return ok;
}

bool WriteFile(const std::string& path, const void* data, size_t size)
{
    // Written under a temporary name and renamed, so that a reader never sees half an entry.
    const std::string temp = path + ".tmp";
    FILE* f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    // fclose flushes what is still buffered, so its failure is a failed write too. It stands first
    // in the test so that the file is closed even when fwrite fell short.
    if (std::fclose(f) != 0 || !ok)
    {
        std::remove(temp.c_str());
        return false;
    }
    return std::rename(temp.c_str(), path.c_str()) == 0;
}

// Removes the files of the cache folder (it holds no folders of its own).
void EmptyFolder(const std::string& folder)
{
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return;
    while (dirent* e = readdir(dir))
    {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        unlink((folder + e->d_name).c_str());
    }
    closedir(dir);
}
} // namespace

void InitShaderCacheGLES(const std::string& temporaryCacheFolder, const char* engineVersion)
{
    // Cleared before anything else, so that each early return below leaves the cache off.
    gShaderCacheFolder.clear();
    if (temporaryCacheFolder.empty())
        return;
    const std::string folder = temporaryCacheFolder + "/ZeltaShaderCache/";
    const std::vector<unsigned char> expected = MakeVersionFile(engineVersion ? engineVersion : "");
    std::vector<unsigned char> found;
    if (ReadFile(folder + "version", found) && found == expected)
    {
        gShaderCacheFolder = folder;
        return;
    }
    // rmdir removes only empty folders, hence the order. Both may fail without harm, because mkdir
    // accepts a folder that still exists.
    EmptyFolder(folder);
    rmdir(folder.c_str());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        return;
    if (WriteFile(folder + "version", expected.data(), expected.size()))
        gShaderCacheFolder = folder;
}

void CleanupShaderCacheGLES()
{
    gShaderCacheFolder.clear();
}

std::string GetShaderCacheFolderGLES()
{
    return gShaderCacheFolder;
}

// The five texts are hashed in array order; an empty stage adds nothing.
std::string GetCachedBinaryName(const std::string stages[5])
{
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    EVP_DigestInit_ex(ctx, EVP_md5(), nullptr);
    for (int i = 0; i < 5; ++i)
        EVP_DigestUpdate(ctx, stages[i].data(), stages[i].size());
    unsigned char digest[16];
    unsigned int length = 0;
    EVP_DigestFinal_ex(ctx, digest, &length);
    EVP_MD_CTX_free(ctx);
    return Hex(digest, 16);
}

// Returns 0 for every kind of miss, otherwise a linked program. An entry is the 4-byte binary
// format followed by the driver's binary, as StoreCachedProgramBinary writes it.
GLuint LoadCachedProgramBinary(ApiGLES& api, const std::string& name)
{
    if (gShaderCacheFolder.empty())
        return 0;
    std::vector<unsigned char> file;
    if (!ReadFile(gShaderCacheFolder + name, file) || file.size() < 4)
        return 0;
    GLint format = 0;
    std::memcpy(&format, file.data(), 4);
    bool known = false;
    // glProgramBinary takes only formats the driver lists. An empty list makes every load a miss.
    for (int32_t f : api.GetCaps().programBinaryFormats)
        known |= f == format;
    if (!known)
        return 0;
    GLuint program = api.glCreateProgram();
    api.glProgramBinary(program, GLenum(format), file.data() + 4, GLsizei(file.size() - 4));
    GLint ok = 0;
    // The link status tells whether the driver took the binary; it may refuse one, for instance
    // after a driver update.
    api.glGetProgramiv(program, GL_LINK_STATUS, &ok);
    // A rejected binary leaves an error behind; it is not the caller's.
    while (api.glGetError() != GL_NO_ERROR)
    {
    }
    if (!ok)
    {
        api.glDeleteProgram(program);
        return 0;
    }
    return program;
}

void StoreCachedProgramBinary(ApiGLES& api, const std::string& name, GLuint program)
{
    if (gShaderCacheFolder.empty())
        return;
    GLint length = 0;
    api.glGetProgramiv(program, GL_PROGRAM_BINARY_LENGTH, &length);
    if (length <= 0)
        return;
    std::vector<unsigned char> file(size_t(length) + 4);
    GLenum format = 0;
    GLsizei written = 0;
    api.glGetProgramBinary(program, length, &written, &format, file.data() + 4);
    if (written <= 0)
        return;
    std::memcpy(file.data(), &format, 4);
    // The driver may write less than it announced: with length 1000 and written 900, the buffer of
    // 1004 bytes is cut to 904.
    file.resize(size_t(written) + 4);
    WriteFile(gShaderCacheFolder + name, file.data(), file.size());
}
