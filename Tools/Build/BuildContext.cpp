/*
 * Holds the state one build shares: the output files, the names that references can point to, and
 * the first error. Build steps register names first, then add objects, whose JSON is laid over the
 * class defaults and serialized into a BuildFile. Resolve turns a name in that JSON into a file ID
 * and path ID relative to the current file, so that file must be set before an object is written.
 * Failures are reported through Fail and passed up as false.
 */
#include "Tools/Build/BuildContext.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/RTTI.h"
#include "Tools/Build/BuiltinReferences.h"
#include "Tools/Build/ObjectDefaults.h"

namespace fs = std::filesystem;

// ID 0 is the file itself and externals count from 1: with externals {A, B}, asking for B gives 2,
// and asking for C appends it and gives 3. Entries must never be reordered or removed, because IDs
// already written into objects are positions in this list.
int32_t BuildFile::FileIDOf(const ZeltaStr& target)
{
    if (target == name)
        return 0;
    for (size_t i = 0; i < externals.size(); ++i)
    {
        if (externals[i] == target)
            return int32_t(i + 1);
    }
    externals.push_back(target);
    return int32_t(externals.size());
}

BuildContext::BuildContext(const ZeltaStr& folder, const ZeltaStr& file, bool verbose)
    : projectFolder(folder), projectFile(file), m_Verbose(verbose)
{
}

BuildContext::~BuildContext()
{
    // A live object belongs to the context once it is in a file's list; entries built from bytes
    // have a null pointer here.
    for (std::unique_ptr<BuildFile>& file : m_Files)
    {
        for (BuildObject& object : file->objects)
        {
            if (object.live != nullptr)
                DestroySingleObject(object.live);
        }
    }
}

void BuildContext::Progress(const char* format, ...)
{
    if (!m_Verbose)
        return;
    std::va_list arguments;
    va_start(arguments, format);
    std::printf("zelta-build: ");
    std::vprintf(format, arguments);
    std::printf("\n");
    // Flushed so that progress lines are not left in the buffer when an error goes to stderr.
    std::fflush(stdout);
    va_end(arguments);
}

// Returns false in every case, so callers can write "return Fail(...)". Each error is printed, but
// only the first is kept, since later ones may just follow from it.
bool BuildContext::Fail(const ZeltaStr& object, const ZeltaStr& message)
{
    const ZeltaStr text = projectFile + ": " + (object.empty() ? ZeltaStr() : object + ": ") + message;
    if (m_FirstError.empty())
        m_FirstError = text;
    std::fprintf(stderr, "zelta-build: error: %s\n", text.c_str());
    return false;
}

bool BuildContext::ProjectPath(const char* relative, const ZeltaStr& object, ZeltaStr& path)
{
    // Project files name files inside the project: an absolute path or one climbing out with ".."
    // would make a project read whatever it likes from the builder's machine.
    const fs::path given(relative);
    bool inside = !given.empty() && given.is_relative();
    // The test is by whole path component: "a..b" passes, while "a/../b" is refused even though it
    // would end up inside. `path` is left untouched on failure.
    for (const fs::path& part : given)
        inside = inside && part != "..";
    if (!inside)
        return Fail(object, ZeltaStr("'") + relative + "' is not a path inside the project folder");
    path = (fs::path(projectFolder.c_str()) / given).string().c_str();
    return true;
}

BuildFile& BuildContext::GetFile(const ZeltaStr& name)
{
    for (std::unique_ptr<BuildFile>& file : m_Files)
    {
        if (file->name == name)
            return *file;
    }
    // Each file is allocated on its own, so references handed out earlier, and m_CurrentFile, stay
    // valid as the list grows.
    m_Files.push_back(std::make_unique<BuildFile>());
    m_Files.back()->name = name;
    return *m_Files.back();
}

bool BuildContext::AddObjectFromJson(BuildFile& file, int64_t pathID, const char* className,
                                     const rapidjson::Value* fields, const rapidjson::Value* automatic,
                                     const ZeltaStr& object)
{
    // Shared by all contexts in the process and filled once per class name. If getting the
    // defaults fails, the entry stays null and the next call for that class tries again.
    static BuildMap<ZeltaStr, std::shared_ptr<ClassDefaults>> s_Defaults;
    std::shared_ptr<ClassDefaults>& defaults = s_Defaults[className];
    if (defaults == nullptr)
    {
        auto made = std::make_shared<ClassDefaults>();
        ZeltaStr error;
        if (!GetClassDefaults(className, *made, error))
            return Fail(object, error);
        defaults = made;
    }
    if (fields != nullptr && !fields->IsObject())
        return Fail(object, "\"fields\" must be an object");
    // The caller's fields are copied, so adding the automatic members leaves the project document
    // unchanged.
    rapidjson::Document merged;
    merged.SetObject();
    if (fields != nullptr)
        merged.CopyFrom(*fields, merged.GetAllocator());
    if (automatic != nullptr)
    {
        for (auto member = automatic->MemberBegin(); member != automatic->MemberEnd(); ++member)
        {
            // What the builder derives from the project's structure cannot also be given.
            if (fields != nullptr && fields->HasMember(member->name))
                return Fail(object,
                            ZeltaStr(member->name.GetString()) + ": set by the builder, not in \"fields\"");
            // Copied with merged's allocator because AddMember moves its arguments in, and the
            // result must not depend on memory owned by the source document.
            rapidjson::Value name(member->name, merged.GetAllocator());
            rapidjson::Value value(member->value, merged.GetAllocator());
            merged.AddMember(name, value, merged.GetAllocator());
        }
    }
    BuildObject built;
    built.pathID = pathID;
    built.classID = defaults->type->GetPersistentTypeID();
    // Points at the tree inside the cached defaults while sharing ownership of the whole
    // ClassDefaults, so the tree is not copied and lives as long as the object needs it.
    built.tree = std::shared_ptr<TypeTree>(defaults, &defaults->tree);
    // Resolve computes file IDs against this file, so it is set before the context is handed to
    // the writer.
    m_CurrentFile = &file;
    ZeltaStr error;
    if (!WriteObjectBytesFromJson(defaults->tree, defaults->bytes.data(), defaults->bytes.size(), &merged,
                                  this, built.bytes, error))
        return Fail(object, error);
    file.objects.push_back(std::move(built));
    return true;
}

// Lookup order decides which meaning a name has: scripts, then the current scene, then built-in
// objects, then assets. A scene object therefore hides an asset of the same name when it can
// supply the wanted class. The outputs are set only on success, and only then can a new external
// be added to the current file.
bool BuildContext::Resolve(const char* pptrClass, const char* text, int32_t& fileID, int64_t& pathID,
                           ZeltaStr& error)
{
    auto found = [&](const BuildTarget& target)
    {
        fileID = m_CurrentFile != nullptr ? m_CurrentFile->FileIDOf(target.file) : 0;
        pathID = target.pathID;
        return true;
    };
    if (std::strcmp(pptrClass, "MonoScript") == 0)
    {
        const auto script = scripts.find(text);
        if (script == scripts.end())
        {
            error = ZeltaStr("no script class named '") + text + "'";
            return false;
        }
        return found({kGlobalAssetsFile, script->second.pathID, nullptr, ZeltaStr()});
    }
    // A script's field of a script class type ("PPtr<$Mover>") names a game object with such a
    // behaviour; one of an engine class type is an engine reference like any other.
    if (pptrClass[0] == '$')
    {
        // With the "$" gone, an engine class such as "$Texture2D" carries on below as "Texture2D";
        // a name RTTI does not know is matched against the behaviours' script names.
        ++pptrClass;
        if (RTTI::FindTypeByName(pptrClass) == nullptr)
        {
            if (m_CurrentScene != nullptr && m_CurrentScene->count(text) != 0)
            {
                for (const BuildTarget& part : m_CurrentScene->at(text).components)
                {
                    if (part.script == pptrClass)
                        return found(part);
                }
            }
            error = ZeltaStr("no game object '") + text + "' with a " + pptrClass + " behaviour";
            return false;
        }
    }
    const RTTI* wanted = RTTI::FindTypeByName(pptrClass);
    const RTTI* gameObject = RTTI::FindTypeByName("GameObject");
    const RTTI* component = RTTI::FindTypeByName("Component");
    if (m_CurrentScene != nullptr)
    {
        const auto node = m_CurrentScene->find(text);
        if (node != m_CurrentScene->end())
        {
            // A field typed as GameObject or one of its bases takes the game object itself, as
            // does a class RTTI does not know. Otherwise the first component of a fitting type is
            // used.
            if (wanted == nullptr || gameObject->IsDerivedFrom(wanted))
                return found(node->second.gameObject);
            for (const BuildTarget& part : node->second.components)
            {
                if (part.type != nullptr && part.type->IsDerivedFrom(wanted))
                    return found(part);
            }
            // Only a component class ends the search here; for a Texture2D field, a game object of
            // that name is passed over and the lookup goes on to the assets.
            if (wanted->IsDerivedFrom(component))
            {
                error = ZeltaStr("game object '") + text + "' has no " + pptrClass + " component";
                return false;
            }
        }
    }
    // This branch always returns, so an asset whose name starts with the prefix cannot be reached
    // by a reference.
    if (std::strncmp(text, kBuiltinReferencePrefix, std::strlen(kBuiltinReferencePrefix)) == 0)
    {
        BuildTarget builtinTarget;
        if (!FindBuiltinReference(text + std::strlen(kBuiltinReferencePrefix), builtinTarget))
        {
            error = ZeltaStr("no built-in object '") + text + "' (there are " + ListBuiltinReferences() + ")";
            return false;
        }
        if (wanted != nullptr && !builtinTarget.type->IsDerivedFrom(wanted))
        {
            error = ZeltaStr("'") + text + "' is a " + builtinTarget.type->className + ", not a " + pptrClass;
            return false;
        }
        return found(builtinTarget);
    }
    const auto asset = assets.find(text);
    if (asset != assets.end())
    {
        // The type check is skipped when either class is unknown, and the asset is then accepted
        // by name alone.
        if (wanted != nullptr && asset->second.type != nullptr && !asset->second.type->IsDerivedFrom(wanted))
        {
            error = ZeltaStr("asset '") + text + "' is a " + asset->second.type->className + ", not a " +
                    pptrClass;
            return false;
        }
        return found(asset->second);
    }
    error = ZeltaStr("nothing named '") + text + "' for a reference to " + pptrClass;
    return false;
}
