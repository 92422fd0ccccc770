// Image bytes kept outside the serialized file, in its streamed resource file (".resS"): read whole
// when the texture loads. The location comes from the file, so it is checked before it is used.
#include <cstring>
#include <string>

#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/VirtualFileSystem/File.h"

namespace
{
// Only a streamed resource file is read, and no path may climb out of the folder it names: a
// damaged or hostile file must not turn texture loading into reading arbitrary files.
bool IsAcceptableStreamPath(const std::string& path)
{
    const std::string extension = ".resS";
    if (path.empty() || path.size() <= extension.size() ||
        path.compare(path.size() - extension.size(), extension.size(), extension) != 0)
        return false;
    if (path.find('\0') != std::string::npos)
        return false;
    size_t start = 0;
    while (start <= path.size())
    {
        size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos)
            end = path.size();
        if (path.compare(start, end - start, "..") == 0 && end - start == 2)
            return false;
        start = end + 1;
    }
    return true;
}
} // namespace

bool Texture2D::ReadStreamedData(size_t expectedBytes)
{
    const std::string path = m_StreamData.path.c_str();
    const auto fail = [this](const std::string& why)
    {
        ErrorStringObjectID(why.c_str(), GetInstanceID());
        return false;
    };
    if (!IsAcceptableStreamPath(path))
        return fail("Texture streamed data path '" + path + "' is not a streamed resource file");
    if (m_StreamData.size != expectedBytes)
        return fail("Texture streamed data size " + std::to_string(m_StreamData.size) +
                    " does not match the " + std::to_string(expectedBytes) +
                    " bytes of its width, height, format and mip count");
    // Built data names its resource file relative to the data folder ("sharedassets0.assets.resS"),
    // which the persistent manager resolves, keeping it inside that folder.
    std::string opened = path;
    if (path[0] != '/' && GetPersistentManagerPtr() != nullptr)
    {
        opened = GetPersistentManager().RemapToAbsolutePath(path.c_str()).c_str();
        if (opened.empty())
            return fail("Texture streamed data path '" + path + "' is not inside the data folder");
    }
    File file;
    if (!file.Open(opened.c_str(), kReadPermission))
        return fail("Texture streamed data file '" + path + "' could not be opened");
    const uint64_t length = file.GetFileLength();
    if (uint64_t(m_StreamData.offset) + m_StreamData.size > length)
        return fail("Texture streamed data lies outside '" + path + "'");
    m_ImageData.assign(expectedBytes, 0);
    if (file.Read(m_StreamData.offset, m_ImageData.data(), expectedBytes) != expectedBytes)
    {
        m_ImageData.clear();
        return fail("Texture streamed data could not be read from '" + path + "'");
    }
    return true;
}
