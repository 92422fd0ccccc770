#pragma once
// zelta-build's whole job: a project folder (its "project.json", models, textures, shaders and C#
// scripts) in, an application folder out ("resources/Data/..." and "app_splash.png").
#include "Runtime/Core/ZeltaStr.h"

struct BuildOptions
{
    bool verbose = true;
    // The core managed assembly the scripts are compiled against and that goes into "Managed".
    ZeltaStr engineAssembly;
    // A folder holding prepared built-in resource files to copy into the data folder; when empty
    // they are generated.
    ZeltaStr builtinResources;
};

// 0 when the application folder was written, 1 when the project has an error (reported on
// standard error; the output folder is left as it was).
int BuildProject(const ZeltaStr& project, const ZeltaStr& outputFolder, const BuildOptions& options);

// The project's JSON text parsed and checked against the format's top-level shape, for the builder
// and its fuzz target. False with `error` set ("line 3: ...").
struct BuildContextParse;
class BuildContext;
bool ParseProjectText(BuildContext& context, const char* text, size_t size);
