/*
 * Gives each test a started file system, a mounted memory file system and a scratch directory, and
 * collects log messages in one process-wide list. SetUp starts the log capture last and TearDown
 * undoes its steps in exactly the reverse order, so messages from mounting and unmounting stay out
 * of the list. Disk names files in the scratch directory, and WriteWhole and ReadWhole go through
 * FileAccessor.
 */
#pragma once
// A started file system with a scratch directory on disk and the memory file system mounted, plus
// small helpers to write and read whole files through the file system and to see what was logged.
#include <gtest/gtest.h>

#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include "Runtime/Logging/LogHandlers.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Runtime/VirtualFileSystem/FileSystemEntry.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem/MemoryFileSystem.h"

class LoggedMessages
{
public:
    static LoggedMessages& Get()
    {
        static LoggedMessages s_Messages;
        return s_Messages;
    }
    void Start()
    {
        // Cleared before registering, so Contains can't match a message from an earlier test.
        Clear();
        RegisterLogMessageCallback(&Record);
    }
    void Stop() { UnregisterLogMessageCallback(&Record); }
    void Clear()
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        m_Messages.clear();
    }
    bool Contains(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_Mutex);
        for (const std::string& message : m_Messages)
        {
            if (message.find(text) != std::string::npos)
                return true;
        }
        return false;
    }

private:
    // Registered as a plain function, so it has no object and reaches the list through Get().
    static void Record(const char* message, const char*, LogType, bool)
    {
        LoggedMessages& self = Get();
        std::lock_guard<std::mutex> lock(self.m_Mutex);
        self.m_Messages.push_back(message);
    }
    std::mutex m_Mutex;
    std::vector<std::string> m_Messages;
};

class FileSystemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FileSystem::Start();
        m_Memory = GetFileSystem().MountMemoryFileSystem();
        // mkdtemp replaces the X characters in place, so this must be a writable array.
        char pattern[] = "/tmp/zelta-vfs-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Scratch = pattern;
        LoggedMessages::Get().Start();
    }
    void TearDown() override
    {
        LoggedMessages::Get().Stop();
        std::string command = "rm -rf '" + m_Scratch + "'";
        EXPECT_EQ(system(command.c_str()), 0);
        GetFileSystem().UnmountMemoryFileSystem();
        FileSystem::Shutdown();
    }

    std::string Disk(const std::string& name) const { return m_Scratch + "/" + name; }

    static bool WriteWhole(const std::string& path, const std::string& data)
    {
        FileAccessor file;
        uint64_t written = 0;
        // For empty data Write is skipped and written stays 0, which equals data.size().
        return file.Open(path.c_str(), kWritePermission) &&
               (data.empty() || file.Write(data.size(), data.data(), &written)) && written == data.size() &&
               file.Close();
    }
    // Failures come back as marker strings, so a comparison with the expected contents fails and
    // shows which step went wrong.
    static std::string ReadWhole(const std::string& path)
    {
        FileAccessor file;
        if (!file.Open(path.c_str(), kReadPermission))
            return "<unreadable>";
        std::string data(file.Size(), '\0');
        uint64_t read = 0;
        if (!data.empty() && (!file.Read(0, data.size(), data.data(), &read) || read != data.size()))
            return "<short read>";
        return data;
    }

    MemoryFileSystem* m_Memory = nullptr;
    std::string m_Scratch;
};
