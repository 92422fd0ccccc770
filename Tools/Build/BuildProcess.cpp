/*
 * Runs an external program with its output caught through a pipe, and makes scratch folders that
 * live as long as the object owning them. RunProgram blocks until the child's output is closed and
 * the child has ended.
 */
#include "Tools/Build/BuildProcess.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

int RunProgram(const BuildVector<ZeltaStr>& arguments, ZeltaStr& output)
{
    // Everything the child needs is made before the fork: between fork and exec a child of a
    // threaded process may only make async-signal-safe calls (no allocation).
    std::vector<char*> argv;
    for (const ZeltaStr& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    int pipeEnds[2];
    // A size below 2 means that only the null terminator is there and no program was named.
    if (argv.size() < 2 || pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = fork();
    if (child < 0)
    {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return -1;
    }
    if (child == 0)
    {
        dup2(pipeEnds[1], 1);
        dup2(pipeEnds[1], 2);
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        execvp(argv[0], argv.data());
        // Reached only when execvp failed; the caller then sees exit status 127. _exit skips the
        // exit handlers and stdio buffers copied from the parent.
        _exit(127);
    }
    // While the parent holds a write end open, the read loop below would never see the end of the
    // output.
    close(pipeEnds[1]);
    char buffer[4096];
    ssize_t got;
    while ((got = read(pipeEnds[0], buffer, sizeof(buffer))) > 0)
        output.append(buffer, size_t(got));
    close(pipeEnds[0]);
    int status = 0;
    // Waiting comes after reading: a child blocked on a full pipe would never end. A child killed
    // by a signal gives -1.
    if (waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TemporaryFolder::TemporaryFolder()
{
    char pattern[] = "/tmp/zelta-build-XXXXXX";
    if (mkdtemp(pattern) != nullptr)
        path = pattern;
}

TemporaryFolder::~TemporaryFolder()
{
    std::error_code code;
    if (!path.empty())
        std::filesystem::remove_all(path.c_str(), code);
}
