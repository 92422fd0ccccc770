#pragma once
// Captures what the engine logs while in scope. Log messages reach the console, which writes to the
// process's standard output, so the capture reads that back.
#include <gtest/gtest.h>

#include <string>

class LogCapture
{
public:
    LogCapture() { testing::internal::CaptureStdout(); }
    ~LogCapture()
    {
        if (!m_Finished)
            testing::internal::GetCapturedStdout();
    }

    // Ends the capture (later messages are not seen) and returns everything logged.
    const std::string& Text()
    {
        if (!m_Finished)
        {
            m_Text = testing::internal::GetCapturedStdout();
            m_Finished = true;
        }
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
    std::string m_Text;
    bool m_Finished = false;
};
