#pragma once
// Captures what the engine logs while in scope, through the logging system's own console stream: the
// console is pointed at a memory stream, so nothing depends on the process's standard output.
// Captures may overlap (a test starts a second one while the first is still open): they share the
// stream, each reading from where it started, and the last one to finish puts the console back.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Logging/ConsoleOutput.h"

class LogCapture
{
public:
    LogCapture()
    {
        Shared& shared = GetShared();
        if (shared.users++ == 0)
        {
            shared.buffer = nullptr;
            shared.size = 0;
            shared.file = open_memstream(&shared.buffer, &shared.size);
            SetConsoleFile(shared.file);
        }
        std::fflush(shared.file);
        m_Start = shared.size;
    }
    ~LogCapture() { Finish(); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // Ends the capture (later messages are not seen) and returns everything logged.
    const std::string& Text()
    {
        Finish();
        return m_Text;
    }

    size_t Count(const std::string& needle)
    {
        const std::string& text = Text();
        size_t count = 0;
        for (size_t at = text.find(needle); at != std::string::npos;
             at = text.find(needle, at + needle.size()))
            ++count;
        return count;
    }
    bool Contains(const std::string& needle) { return Count(needle) != 0; }

private:
    struct Shared
    {
        FILE* file = nullptr;
        char* buffer = nullptr;
        size_t size = 0;
        int users = 0;
    };
    static Shared& GetShared()
    {
        static Shared s_Shared;
        return s_Shared;
    }

    void Finish()
    {
        if (m_Finished)
            return;
        m_Finished = true;
        Shared& shared = GetShared();
        std::fflush(shared.file);
        m_Text.assign(shared.buffer + m_Start, shared.size - m_Start);
        if (--shared.users == 0)
        {
            // Back to standard output before the stream goes away.
            SetConsoleFile(nullptr);
            std::fclose(shared.file);
            std::free(shared.buffer);
            shared = Shared();
        }
    }

    size_t m_Start = 0;
    std::string m_Text;
    bool m_Finished = false;
};
