#pragma once
// Programs the builder runs (mcs, mono, astcenc) and the scratch folders they work in.
#include "Runtime/Core/ZeltaStr.h"
#include "Tools/Build/BuildContext.h"

// Runs `arguments` (no shell: paths from the project never reach one), with standard output and
// error captured together into `output`. The exit status, or -1 when it could not run.
int RunProgram(const BuildVector<ZeltaStr>& arguments, ZeltaStr& output);

// A fresh folder below /tmp, removed with everything in it when this goes away; `path` is empty
// when it could not be made.
struct TemporaryFolder
{
    ZeltaStr path;
    TemporaryFolder();
    ~TemporaryFolder();
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
};
