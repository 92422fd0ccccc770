#include "Tools/Common/ToolPaths.h"

ZeltaStr GetPathBelowFolder(std::string_view folder, std::string_view path)
{
    // The root already ends with its separator; any other folder is followed by one.
    const bool root = !folder.empty() && folder.back() == '/';
    const size_t prefix = root ? folder.size() : folder.size() + 1;
    if (folder.empty() || path.size() <= prefix || path.substr(0, folder.size()) != folder ||
        (!root && path[folder.size()] != '/'))
        return ZeltaStr();
    return ZeltaStr(path.substr(prefix));
}
