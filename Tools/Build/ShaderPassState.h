#pragma once
// The render-state lines of a shader file's pass ("#blend", "#zwrite", "#cull", ...) into the pass's
// serialized state, which the renderer applies with the pass.
#include <string>
#include <vector>

#include "Runtime/Shaders/Serialized/SerializedShaderState.h"

// Whether `directive` is one of the render-state lines.
bool IsPassStateDirective(const std::string& directive);

// Applies the line `words` (its directive first) to `state`. False with `error` set when a value is
// not one the directive takes.
bool ParsePassStateLine(const std::vector<std::string>& words, SerializedShaderState& state,
                        std::string& error);
