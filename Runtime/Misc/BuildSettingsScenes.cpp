// Scene lookup in the build settings: by scene name, by project path and by the display path the
// authoring tools show (without "Assets/" and the extension), ASCII case ignored throughout.
#include "Runtime/Misc/BuildSettings.h"

#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Utilities/PathNameUtility.h"
#include "Runtime/Utilities/StringFormat.h"
#include "Runtime/Utilities/StringUtilities.h"

namespace
{
bool EqualsIgnoringCase(std::string_view a, std::string_view b)
{
    // Checked first so that the loop may index both views with the same i.
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        if (ToLowerAscii(a[i]) != ToLowerAscii(b[i]))
            return false;
    }
    return true;
}

// Whether `text` starts with the path `prefix`: the prefix must end a component of the text.
bool StartsWithPath(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size() || !EqualsIgnoringCase(text.substr(0, prefix.size()), prefix))
        return false;
    // A prefix that ends in '/' already closes a component; otherwise the text must end there or
    // go on with '/'. So "Assets" matches "Assets/A" but not "AssetsOld/A".
    return text.size() == prefix.size() || prefix.empty() || text[prefix.size()] == '/' ||
           prefix.back() == '/';
}

ZeltaStr SceneNameOf(std::string_view path)
{
    return DeletePathNameExtension(GetLastPathNameComponent(path));
}
} // namespace

ZeltaStr ConvertScenePathToDisplayScenePath(std::string_view path)
{
    // "Assets/Levels/One.zelta" becomes "Levels/One"; a path outside "Assets/" loses only its
    // extension.
    ZeltaStr display = DeletePathNameExtension(path);
    if (StartsWithPath(path, "Assets/"))
        display = DeleteFirstPathNameComponent(display);
    return display;
}

ZeltaStr ConvertDisplayScenePathToScenePath(std::string_view displayPath)
{
    ZeltaStr path(displayPath);
    // Each part is added only when absent, so a full path comes back unchanged and "Levels/One"
    // becomes "Assets/Levels/One.zelta".
    if (!StartsWithPath(path, "Assets/"))
        path = "Assets/" + path;
    if (!EndsWithCaseInsensitive(path, ".zelta"))
        path += ".zelta";
    return path;
}

ZeltaStr BuildSettings::GetSceneName(int index) const
{
    if (index < 0 || index >= int(m_Scenes.size()))
        return ZeltaStr();
    return SceneNameOf(m_Scenes[index]);
}

ZeltaStr BuildSettings::GetScenePathName(int index) const
{
    if (index < 0 || index >= int(m_Scenes.size()))
        return ZeltaStr();
    return Format("level%d", index);
}

ZeltaStr BuildSettings::GetScenePathName(std::string_view name) const
{
    // A failed lookup passes -1 on, which the index overload turns into the empty string.
    return GetScenePathName(GetSceneIndex(name));
}

int BuildSettings::GetSceneIndex(std::string_view name) const
{
    // Without a '/', only the bare scene name is compared, so "One" is found but "One.zelta" is
    // not. When two folders hold a scene of the same name, the lower build index wins.
    if (name.find('/') == std::string_view::npos)
    {
        for (size_t i = 0; i < m_Scenes.size(); ++i)
        {
            if (EqualsIgnoringCase(SceneNameOf(m_Scenes[i]), name))
                return int(i);
        }
        return -1;
    }
    // All stored paths are tried before any display path, so an exact path at a high index beats a
    // display match at a lower one.
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        if (EqualsIgnoringCase(m_Scenes[i], name))
            return int(i);
    }
    for (size_t i = 0; i < m_Scenes.size(); ++i)
    {
        if (EqualsIgnoringCase(ConvertScenePathToDisplayScenePath(m_Scenes[i]), name))
            return int(i);
    }
    return -1;
}

int BuildSettings::GetSceneIndexChecked(std::string_view name) const
{
    const int index = GetSceneIndex(name);
    if (index == -1)
    {
        // A view need not end in a null character, which %s requires, hence the string.
        const ZeltaStr text(name);
        ErrorString(Format("Level %s couldn't be found because it has not been added to the build "
                           "settings.\nTo add a level to the build settings use the menu File->Build "
                           "Settings...",
                           text.c_str()));
    }
    return index;
}
