/*
 * Holds a build's files in memory by relative path and writes them to disk in one go. AddFile
 * fills the map that Commit later walks. Commit goes one of two ways: a staging folder renamed
 * into place when the output folder does not exist yet, or a file by file comparison over an
 * existing one. Both write through WriteWholeFile and leave a manifest of the map's names, which
 * the next Commit reads back to find files that are no longer built.
 */
#include "Tools/Build/BuildOutput.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

// Adding a path a second time replaces the earlier contents.
void BuildOutput::AddFile(const ZeltaStr& relativePath, dynamic_array<uint8_t>&& bytes)
{
    m_Files[relativePath] = std::move(bytes);
}

void BuildOutput::AddFile(const ZeltaStr& relativePath, const void* bytes, size_t size)
{
    dynamic_array<uint8_t> copy(kMemTools);
    copy.resize_uninitialized(size);
    // An empty file may come with a null pointer, which memcpy must not be given.
    if (size != 0)
        std::memcpy(copy.data(), bytes, size);
    m_Files[relativePath] = std::move(copy);
}

bool ReadWholeFile(const ZeltaStr& path, dynamic_array<uint8_t>& bytes)
{
    bytes.clear();
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return false;
    uint8_t buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0)
    {
        const size_t at = bytes.size();
        bytes.resize_uninitialized(at + got);
        std::memcpy(bytes.data() + at, buffer, got);
    }
    // fread returns 0 both at the end of the file and on an error; ferror tells them apart. After
    // an error `bytes` keeps what was read so far.
    const bool ok = std::ferror(file) == 0;
    std::fclose(file);
    return ok;
}

namespace
{
bool WriteWholeFile(const fs::path& path, const dynamic_array<uint8_t>& bytes, ZeltaStr& error)
{
    std::error_code code;
    // The error code is not looked at here: without the folder, the fopen below fails and reports
    // it.
    fs::create_directories(path.parent_path(), code);
    // A temporary name beside the target, renamed over it: a reader never sees half a file.
    const fs::path temporary = path.string() + ".zelta-build-" + std::to_string(getpid());
    std::FILE* file = std::fopen(temporary.c_str(), "wb");
    bool ok = file != nullptr;
    if (ok && !bytes.empty())
        ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    // fclose flushes the last buffered bytes, so a full disk may show up only here. It stands
    // before `ok` in the condition so that the file is closed even after a failed write.
    if (file != nullptr)
        ok = std::fclose(file) == 0 && ok;
    if (ok)
    {
        fs::rename(temporary, path, code);
        ok = !code;
    }
    if (!ok)
    {
        fs::remove(temporary, code);
        error = ZeltaStr("cannot write '") + path.c_str() + "'";
    }
    return ok;
}

// One name per line, each ended by a newline, in the map's sorted order: files "a" and "b/c" give
// "a\nb/c\n". The manifest does not list itself.
dynamic_array<uint8_t> ManifestBytes(const BuildOutput::FileMap& files)
{
    dynamic_array<uint8_t> bytes(kMemTools);
    for (const auto& [name, content] : files)
    {
        for (char c : name)
            bytes.push_back(uint8_t(c));
        bytes.push_back('\n');
    }
    return bytes;
}
} // namespace

bool BuildOutput::Commit(const ZeltaStr& outputFolder, CommitCounts& counts, ZeltaStr& error) const
{
    counts = CommitCounts();
    std::error_code code;
    const fs::path folder(outputFolder.c_str());
    if (!fs::exists(folder, code))
    {
        // The staging folder sits beside the target, so that the rename does not have to cross
        // file systems: for "out/app" it is "out/.building-app-" and the process ID.
        const fs::path staging = folder.parent_path() /
                                 (".building-" + folder.filename().string() + "-" + std::to_string(getpid()));
        fs::remove_all(staging, code);
        for (const auto& [name, bytes] : m_Files)
        {
            if (!WriteWholeFile(staging / name.c_str(), bytes, error))
            {
                fs::remove_all(staging, code);
                return false;
            }
            ++counts.written;
        }
        if (!WriteWholeFile(staging / kBuildManifestName, ManifestBytes(m_Files), error))
        {
            fs::remove_all(staging, code);
            return false;
        }
        fs::rename(staging, folder, code);
        if (code)
        {
            fs::remove_all(staging, code);
            error = ZeltaStr("cannot create '") + outputFolder + "'";
            return false;
        }
        return true;
    }
    if (!fs::is_directory(folder, code))
    {
        error = ZeltaStr("'") + outputFolder + "' exists and is not a folder";
        return false;
    }
    // Files the previous build made that this one does not: removed (nothing else in the folder is).
    dynamic_array<uint8_t> manifest(kMemTools);
    // Without a readable manifest nothing is removed.
    if (ReadWholeFile((folder / kBuildManifestName).string().c_str(), manifest))
    {
        ZeltaStr line;
        for (uint8_t byte : manifest)
        {
            if (byte != '\n')
            {
                line += char(byte);
                continue;
            }
            // An entry that is empty, absolute or contains ".." is passed over, since joined to
            // the folder it could name the folder itself or something outside it.
            const bool safe = !line.empty() && line[0] != '/' && line.find("..") == ZeltaStr::npos;
            // fs::remove returns true only when it deleted something, so a file already gone is
            // not counted.
            if (safe && m_Files.count(line) == 0 && fs::remove(folder / line.c_str(), code))
                ++counts.removed;
            line.clear();
        }
    }
    dynamic_array<uint8_t> existing(kMemTools);
    for (const auto& [name, bytes] : m_Files)
    {
        const fs::path target = folder / name.c_str();
        // Comparing the sizes first keeps memcmp within both buffers. Unchanged files are not
        // touched and keep their modification time.
        if (ReadWholeFile(target.string().c_str(), existing) && existing.size() == bytes.size() &&
            (bytes.empty() || std::memcmp(existing.data(), bytes.data(), bytes.size()) == 0))
        {
            ++counts.unchanged;
            continue;
        }
        if (!WriteWholeFile(target, bytes, error))
            return false;
        ++counts.written;
    }
    // The manifest is rewritten last and does not enter the counts.
    return WriteWholeFile(folder / kBuildManifestName, ManifestBytes(m_Files), error);
}
