#pragma once
// The subcommands of zelta-inspect. Each file defines its commands and registers them with a static
// InspectCommandRegistration, so adding a subcommand touches no other file.
#include <cstddef>

struct InspectCommand
{
    const char* name;
    const char* usage;   // the arguments, as shown by --help
    const char* summary; // one line
    // Exact number of arguments after the name; a negative value -n means at least n (the list is
    // null-terminated, the command checks the rest).
    int argumentCount;
    int (*run)(char** arguments);
};

struct InspectCommandRegistration
{
    explicit InspectCommandRegistration(const InspectCommand& command);
};

const InspectCommand* FindInspectCommand(const char* name);
void PrintInspectUsage();
