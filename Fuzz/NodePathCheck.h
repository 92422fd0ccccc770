#pragma once
// Whether an accepted node path could name something outside the folder it is opened or extracted
// below, judged on its own rather than by the reader's check: an absolute path, or a ".." component
// once '\' is read as the separator the file-entry layer makes of it.
#include <string_view>

inline bool NodePathCanClimb(std::string_view path)
{
    if (path.empty() || path[0] == '/' || path[0] == '\\')
        return true;
    size_t start = 0;
    for (size_t i = 0; i <= path.size(); ++i)
    {
        if (i == path.size() || path[i] == '/' || path[i] == '\\')
        {
            if (path.substr(start, i - start) == "..")
                return true;
            start = i + 1;
        }
    }
    return false;
}
