#pragma once
// The base of the disk handler: where the application and the user's folders are. The application
// path and the current directory are process-wide.
#include <cstdint>

#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/VirtualFileSystem/FileSystemHandler.h"

class LocalFileSystemHandler : public FileSystemHandler
{
public:
    virtual ZeltaStr GetApplicationPath() const;
    virtual ZeltaStr GetApplicationFolder() const;
    virtual ZeltaStr GetApplicationManagedPath() const;
    virtual ZeltaStr GetApplicationContentsPath() const;
    virtual ZeltaStr GetUserAppCacheFolder() const;
    virtual ZeltaStr GetUserAppDataFolder() const;
    virtual ZeltaStr GetUserConfigFolder() const;
    virtual ZeltaStr LastErrorMessage() const { return ZeltaStr(); }
    virtual int32_t LastError() const { return m_LastError; }
    // Bytes available to unprivileged users on the file system holding `path`; on failure logs and
    // returns false with `bytes` unchanged.
    virtual bool GetAvailableDiskSpace(const char* path, uint64_t& bytes) const;

    static void SetApplicationPath(const char* path);
    static void SetCurrentDirectory(const char* path);
    static ZeltaStr CurrentDirectory();

protected:
    int32_t m_LastError = kFsOk;
};
