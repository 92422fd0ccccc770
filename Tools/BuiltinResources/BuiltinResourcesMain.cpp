// zelta-builtin-resources OUTDIR: writes the player's built-in resource files into OUTDIR.
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/stat.h>

#include "Runtime/Registration/RegisterAllClasses.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tools/BuiltinResources/BuiltinResourceGenerator.h"

namespace
{
// The stream is a parameter because requested help goes to standard output and a usage error to
// standard error.
void PrintUsage(FILE* to)
{
    std::fprintf(to,
                 "usage: zelta-builtin-resources OUTDIR\n"
                 "Writes \"%s\" and \"%s\" (the shaders, meshes, textures and the default material the\n"
                 "player has built in) into OUTDIR, creating the folder if needed.\n",
                 builtin::kDefaultResourcesFileName, builtin::kExtraResourcesFileName);
}
} // namespace

// Exit codes are 0 for success or help, 1 when the folder or a file cannot be written, and 2 for
// wrong arguments.
int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0))
    {
        PrintUsage(stdout);
        return 0;
    }
    if (argc != 2 || argv[1][0] == '\0')
    {
        PrintUsage(stderr);
        return 2;
    }
    const std::string outDir = argv[1];
    struct stat info;
    // An existing path is used as it is. mkdir makes only the last component, so for "a/b" the
    // folder "a" must exist already.
    if (stat(outDir.c_str(), &info) != 0 && mkdir(outDir.c_str(), 0755) != 0)
    {
        std::fprintf(stderr, "zelta-builtin-resources: cannot create '%s'\n", outDir.c_str());
        return 1;
    }
    // The classes must be registered before the generator creates objects of them.
    RegisterAllClasses();
    FileSystem::Start();
    std::string error;
    const bool ok = builtin::WriteBuiltinResources(
        outDir, error, [](const char* file) { std::printf("writing %s\n", file); });
    // Comes before the result is examined, so the file system is shut down after a failure too.
    FileSystem::Shutdown();
    if (!ok)
    {
        std::fprintf(stderr, "zelta-builtin-resources: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
