#pragma once
// Writes the player's built-in resource files with the engine's own serialized-file writer:
// "zelta default resources" (error, clear and coloured shaders, the primitive meshes, the soft
// splash texture) and "zelta_builtin_extra" (the default and unlit shaders, the default material
// and the white, black, grey and bump textures).
#include <string>

#include "Tools/BuiltinResources/BuiltinShaderSources.h"

class Shader;

namespace builtin
{
constexpr const char* kDefaultResourcesFileName = "zelta default resources";
constexpr const char* kExtraResourcesFileName = "zelta_builtin_extra";

// Writes both files into `outDir` (which must exist). False with `error` set on failure; `progress`
// (may be null) is told each file as it is written.
// Makes `shader` the built-in shader `source` (programs for every GLES platform, its properties and
// tags). False with `error` set when it cannot be built.
bool BuildBuiltinShader(Shader& shader, const BuiltinShaderSource& source, std::string& error);

bool WriteBuiltinResources(const std::string& outDir, std::string& error,
                           void (*progress)(const char* file) = nullptr);
} // namespace builtin
