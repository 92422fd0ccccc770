#pragma once
// Paths the tools derive from what the user gives them.
#include <string_view>

#include "Runtime/Core/ZeltaStr.h"

// The path of `path` below `folder` (which has no trailing '/' unless it is "/" itself), or "" when
// `path` does not lie below it: ("/", "/etc/hello") gives "etc/hello", ("in", "in/a/b") gives "a/b".
ZeltaStr GetPathBelowFolder(std::string_view folder, std::string_view path);
