#include "Runtime/Logging/CleanedLogFile.h"

#include <sys/stat.h>

#include <atomic>
#include <cerrno>

#include "Runtime/Logging/LogHandlers.h"
#include "Runtime/Utilities/Argv.h"
#include "Runtime/Utilities/PathNameUtility.h"

namespace
{
std::atomic<FILE*> gCleanedLogFile{nullptr};
// Set when the stream was opened here and so must be closed here.
std::atomic<bool> gCleanedLogFileOwned{false};

// mkdir -p for the folder of the log file; an existing folder is fine.
bool CreateFolderWithParents(const ZeltaStr& folder)
{
    for (size_t i = 1; i <= folder.size(); ++i)
    {
        if (i < folder.size() && folder[i] != '/')
            continue;
        const ZeltaStr prefix = folder.substr(0, i);
        if (mkdir(prefix.c_str(), 0755) != 0 && errno != EEXIST)
            return false;
    }
    return true;
}

void ReplaceCleanedLogFile(FILE* file, bool owned)
{
    FILE* previous = gCleanedLogFile.exchange(file);
    const bool previousOwned = gCleanedLogFileOwned.exchange(owned);
    if (previous != nullptr && previousOwned && previous != file)
        std::fclose(previous);
}
} // namespace

void InitializeCleanedLogFile(FILE* file)
{
    ReplaceCleanedLogFile(file, false);
    if (file != nullptr)
        AddCleanLogEntryHandler(DefaultCleanLogHandlerv);
    else
        RemoveCleanLogEntryHandler(DefaultCleanLogHandlerv);
}

FILE* GetCleanedLogFile()
{
    return gCleanedLogFile.load();
}

void DefaultCleanLogHandlerv(LogType, const char* format, va_list arguments)
{
    FILE* file = gCleanedLogFile.load();
    if (file == nullptr)
        return;
    std::vfprintf(file, format, arguments);
    std::fflush(file);
}

bool TrySetupCleanedLogFile()
{
    ZeltaStr path = GetFirstValueForARGV("cleanedLogFile");
    // No option (or no value): nothing was asked for, so there is nothing to report either.
    if (path.empty())
        return false;
    ConvertSeparatorsToZelta(path);
    // The path comes from outside the player; a parent reference could write anywhere.
    if (HasParentPathNameComponent(path))
    {
        printf_console("Unable to open log %s: a log path may not contain a '..' component\n", path.c_str());
        return false;
    }
    const ZeltaStr folder = DeleteLastPathNameComponent(path);
    FILE* file = nullptr;
    if (folder.empty() || CreateFolderWithParents(folder))
        file = std::fopen(path.c_str(), "w");
    if (file == nullptr)
    {
        printf_console("Unable to open log %s\n", path.c_str());
        return false;
    }
    InitializeCleanedLogFile(file);
    gCleanedLogFileOwned.store(true);
    return true;
}

void CloseCleanedLogFile()
{
    ReplaceCleanedLogFile(nullptr, false);
    RemoveCleanLogEntryHandler(DefaultCleanLogHandlerv);
}
