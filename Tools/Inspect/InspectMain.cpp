// zelta-inspect COMMAND ARGUMENTS...: looks into the engine's data files.
#include <cstdio>
#include <cstring>

#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tools/Common/ToolText.h"
#include "Tools/Inspect/InspectCommands.h"

namespace
{
// Keeps the table of subcommands and runs the one named on the command line. Registrations in
// other files fill the table during static initialization; main then looks up the name, checks the
// argument count and returns the command's result, or 2 for wrong usage.
constexpr int kMaxCommands = 32;
InspectCommand s_Commands[kMaxCommands];
// Constant-initialized, so it is already zero when the first static registration runs, whatever
// the order of the files.
int s_CommandCount = 0;
} // namespace

InspectCommandRegistration::InspectCommandRegistration(const InspectCommand& command)
{
    if (s_CommandCount < kMaxCommands)
        s_Commands[s_CommandCount++] = command;
}

const InspectCommand* FindInspectCommand(const char* name)
{
    for (int i = 0; i < s_CommandCount; ++i)
    {
        if (std::strcmp(s_Commands[i].name, name) == 0)
            return &s_Commands[i];
    }
    return nullptr;
}

void PrintInspectUsage()
{
    std::printf("Usage: zelta-inspect COMMAND ARGUMENTS...\n\nCommands:\n");
    for (int i = 0; i < s_CommandCount; ++i)
        std::printf("  %s %s\n      %s\n", s_Commands[i].name, s_Commands[i].usage, s_Commands[i].summary);
}

int main(int argc, char** argv)
{
    SendEngineMessagesToStandardError();
    if (argc < 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)
    {
        PrintInspectUsage();
        return argc < 2 ? 2 : 0;
    }
    const InspectCommand* command = FindInspectCommand(argv[1]);
    if (command == nullptr)
    {
        std::fprintf(stderr, "zelta-inspect: unknown command '%s' (try --help)\n",
                     EscapeName(argv[1]).c_str());
        return 2;
    }
    const int given = argc - 2;
    // With 1, exactly one argument passes; with -1, none is refused (0 < 1) and one or more pass.
    if (command->argumentCount >= 0 ? given != command->argumentCount : given < -command->argumentCount)
    {
        std::fprintf(stderr, "usage: zelta-inspect %s %s\n", command->name, command->usage);
        return 2;
    }
    // The file system runs only around the command, which must close its files before returning.
    FileSystem::Start();
    const int result = command->run(argv + 2);
    FileSystem::Shutdown();
    return result;
}
