/*
 * Provides an in-memory console and a fixture built around it. SetUp directs console output to the
 * fixture's stream, tests read it through Console(), and TearDown detaches it before the member is
 * destroyed. Reading does not empty the stream, so the text grows throughout a test.
 */
#pragma once
// Captures what the logging system writes, and puts its global state back after each test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "Runtime/Logging/CleanedLogFile.h"
#include "Runtime/Logging/ConsoleOutput.h"
#include "Runtime/Logging/LogHandlers.h"
#include "Runtime/Logging/StackTraceLogType.h"

// A stream over memory whose bytes the test reads back.
class CapturedStream
{
public:
    CapturedStream() { m_File = open_memstream(&m_Buffer, &m_Size); }
    ~CapturedStream()
    {
        // Closing comes first because it may still write to the buffer, which open_memstream
        // leaves to the caller to free.
        std::fclose(m_File);
        std::free(m_Buffer);
    }
    CapturedStream(const CapturedStream&) = delete;
    CapturedStream& operator=(const CapturedStream&) = delete;

    FILE* File() const { return m_File; }
    std::string Text()
    {
        // Buffer and size are only up to date after a flush.
        std::fflush(m_File);
        return std::string(m_Buffer, m_Size);
    }

private:
    FILE* m_File = nullptr;
    char* m_Buffer = nullptr;
    size_t m_Size = 0;
};

class LogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        SetConsoleFile(m_Console.File());
        SetStackTraceLogType(kStackTraceLogScriptOnly);
    }
    void TearDown() override
    {
        SetConsoleFile(nullptr);
        SetStackTraceLogType(kStackTraceLogScriptOnly);
        RegisterLogPreprocessor(nullptr);
        SetLogEntryHandler(nullptr);
        UnregisterLogToConsole();
        ReleaseLogHandlers();
        ClearRepeatingLogMessageState();
    }

    std::string Console() { return m_Console.Text(); }

    CapturedStream m_Console;
};
