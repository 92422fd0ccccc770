// zelta-build PROJECT OUTDIR: builds a project into an application folder that zelta-tvhost runs.
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"
#include "Runtime/Registration/RegisterAllClasses.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tools/Build/ProjectBuilder.h"
#include "Tools/Common/ToolText.h"

namespace fs = std::filesystem;

namespace
{
const char kUsage[] =
    "Usage: zelta-build [options] PROJECT OUTDIR\n"
    "\n"
    "Builds the project described by PROJECT (a folder with a project.json, or the JSON file itself)\n"
    "into the application folder OUTDIR: OUTDIR/resources/Data/... and OUTDIR/app_splash.png, as\n"
    "zelta-tvhost --app OUTDIR runs it. Nothing in OUTDIR changes when the build fails; a rebuild\n"
    "rewrites only the files whose contents changed. The project format is described in\n"
    "Tools/Build/README.md.\n"
    "\n"
    "Options:\n"
    "  --engine-assembly FILE   the core assembly ZeltaEngine.dll (default: ../Managed/ZeltaEngine.dll\n"
    "                           next to this program's folder, as the build tree lays it out)\n"
    "  --builtin-resources DIR  copy \"zelta default resources\" and \"zelta_builtin_extra\" from DIR\n"
    "                           instead of generating them\n"
    "  --quiet                  print errors only\n"
    "  --help                   print this text\n";

// RegisterAllClasses comes first because the type manager and the message handler work on the
// registered classes; ResolveCallbacks comes last, once the types have been initialized. Later
// build steps look classes up with RTTI::FindTypeByName and make them through their factories, so
// this has to run before BuildProject.
void StartObjectModel()
{
    RegisterAllClasses();
    TypeManager& types = TypeManager::Get();
    types.InitializeAllTypes();
    MessageHandler& handler = MessageHandler::Get();
    handler.Initialize(types, TypeOf<Object>());
    types.CallInitializeTypes();
    handler.ResolveCallbacks();
}
} // namespace

// Exit status: 0 for --help, 2 for a wrong command line, otherwise whatever BuildProject returns.
int main(int argc, char** argv)
{
    SendEngineMessagesToStandardError();
    BuildOptions options;
    const char* positional[2] = {nullptr, nullptr};
    int count = 0;
    for (int i = 1; i < argc; ++i)
    {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0)
        {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // An option with a value matches only when another argument follows it. Given last,
        // --engine-assembly falls through to the final branch and is reported as unexpected, as is
        // a third positional argument.
        if (std::strcmp(argv[i], "--quiet") == 0)
            options.verbose = false;
        else if (std::strcmp(argv[i], "--engine-assembly") == 0 && i + 1 < argc)
            options.engineAssembly = argv[++i];
        else if (std::strcmp(argv[i], "--builtin-resources") == 0 && i + 1 < argc)
            options.builtinResources = argv[++i];
        else if (argv[i][0] != '-' && count < 2)
            positional[count++] = argv[i];
        else
        {
            std::fprintf(stderr, "zelta-build: unexpected argument '%s' (try --help)\n",
                         EscapeName(argv[i]).c_str());
            return 2;
        }
    }
    if (count != 2)
    {
        std::fputs(kUsage, stderr);
        return 2;
    }
    if (options.engineAssembly.empty())
    {
        std::error_code code;
        // The three parent_path calls strip the program's name and two folders:
        // /b/Tools/Build/zelta-build gives /b/Managed/ZeltaEngine.dll.
        const fs::path self = fs::read_symlink("/proc/self/exe", code);
        const fs::path guess = self.parent_path().parent_path().parent_path() / "Managed" / "ZeltaEngine.dll";
        // When the link cannot be read, `self` is empty and the guess would be a path relative to
        // the current folder, hence the test of `code` first. If no regular file is there,
        // engineAssembly stays empty and BuildProject receives it that way.
        if (!code && fs::is_regular_file(guess, code))
            options.engineAssembly = guess.string().c_str();
    }
    // The file system is up before the object model and the build start, and goes down after both;
    // the result is kept so that it survives the shutdown as the exit status.
    FileSystem::Start();
    StartObjectModel();
    const int result = BuildProject(positional[0], positional[1], options);
    FileSystem::Shutdown();
    return result;
}
