// The order of a build: the project is parsed and checked, scripts compiled (behaviours need their
// classes), assets made (scenes refer to them), scenes written (the build settings list them), then
// the managers and preload lists; only then are the files serialized and the folder committed.
#include "Tools/Build/ProjectBuilder.h"

#include <rapidjson/error/en.h>

#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Tools/Build/BuildContext.h"
#include "Tools/Build/BuildSteps.h"
#include "Tools/BuiltinResources/BuiltinResourceGenerator.h"

namespace fs = std::filesystem;

namespace
{
const char* const kTopLevelKeys[] = {"player", "input",   "tags",   "audio",   "graphics",
                                     "time",   "physics", "build",  "quality", "scripts",
                                     "assets", "scenes",  "splash", "pack"};

// Lays out one file of the build and hands the result, with its side files of streamed data, to
// context.output. Nothing reaches the disk here. The writer is filled first, then Write produces
// the bytes, and the resource images are fetched from it only after that.
bool WriteSerializedFile(BuildContext& context, BuildFile& file)
{
    SerializedFileWriteOptions options;
    if (file.resourceImages)
        options.resourceImagePath = file.name;
    SerializedFileWriter writer(options);
    for (const ZeltaStr& external : file.externals)
        writer.AddExternal({external, 0, ZeltaGUID()});
    for (const auto& [fileID, pathID] : file.scriptTypes)
        writer.AddScriptType(fileID, pathID);
    // What makes two raw objects share a type entry: the same class, the same tree and the same
    // script. Trees are compared by pointer, so objects share an entry only if they hold the very
    // same TypeTree; an equal copy would get an entry of its own. The script index keeps
    // behaviours of one class but different scripts apart.
    struct TypeKey
    {
        int32_t classID;
        const TypeTree* tree;
        int script;
        int index;
    };
    BuildVector<TypeKey> types;
    for (BuildObject& object : file.objects)
    {
        // An object that still exists in memory is serialized by the writer from the object
        // itself, so it has no prepared bytes and skips the type table below.
        if (object.live != nullptr)
        {
            if (!writer.AddObject(object.pathID, *object.live))
                return context.Fail(file.name, "an imported object could not be written");
            continue;
        }
        int typeIndex = -1;
        for (const TypeKey& key : types)
        {
            if (key.classID == object.classID && key.tree == object.tree.get() &&
                key.script == object.scriptTypeIndex)
                typeIndex = key.index;
        }
        // First object of this kind: the index the writer returns is remembered for the following
        // ones. Three objects with the same class, tree and script therefore cause one AddType
        // call and three AddObjectBytes calls.
        if (typeIndex < 0)
        {
            typeIndex = writer.AddType(object.classID, object.tree.get(), int16_t(object.scriptTypeIndex));
            types.push_back({object.classID, object.tree.get(), object.scriptTypeIndex, typeIndex});
        }
        writer.AddObjectBytes(object.pathID, typeIndex, object.bytes.data(), object.bytes.size());
    }
    dynamic_array<uint8_t> bytes(kMemTools);
    if (!writer.Write(bytes))
        return context.Fail(file.name, "the serialized file could not be laid out");
    context.output.AddFile(ZeltaStr(kDataFolderInApp) + file.name, std::move(bytes));
    // A streamed image prepared by the build steps is stored as the file's name plus
    // kStreamedImageExtension. The writer's own image of the streamed kind would belong in the
    // same resource file, so having both stops the build instead of letting one replace the other.
    if (!file.streamedImage.empty())
    {
        if (!writer.GetResourceImage(kStreamedResourceImage).empty())
            return context.Fail(file.name, "two kinds of streamed data would share one resource file");
        context.output.AddFile(ZeltaStr(kDataFolderInApp) + file.name + kStreamedImageExtension,
                               file.streamedImage.data(), file.streamedImage.size());
    }
    // One side file for each kind of image the writer filled; empty kinds leave no file.
    // ResourceImageWriter supplies the path.
    for (int kind = 0; kind < kActiveResourceImageKinds; ++kind)
    {
        const dynamic_array<uint8_t>& image = writer.GetResourceImage(ActiveResourceImage(kind));
        if (!image.empty())
        {
            ResourceImageWriter names(file.name.c_str());
            context.output.AddFile(ZeltaStr(kDataFolderInApp) + names.GetImagePath(ActiveResourceImage(kind)),
                                   image.data(), image.size());
        }
    }
    return true;
}

// A plain dark image when the project names none: the host shows whatever is there.
bool AddSplash(BuildContext& context)
{
    dynamic_array<uint8_t> bytes(kMemTools);
    // The key is optional, but once given it must work: a wrong type, a bad path or a file that is
    // not a PNG fails the build and does not fall back to the default image.
    if (context.project.HasMember("splash"))
    {
        if (!context.project["splash"].IsString())
            return context.Fail("\"splash\"", "must be the path of a PNG image");
        ZeltaStr path;
        if (!context.ProjectPath(context.project["splash"].GetString(), "\"splash\"", path))
            return false;
        // The size test comes before memcmp so that a very short file is not read past its end.
        // Only the first four bytes of the signature are compared: 0x89, 'P', 'N', 'G'.
        if (!ReadWholeFile(path, bytes) || bytes.size() < 8 || std::memcmp(bytes.data(), "\x89PNG", 4) != 0)
            return context.Fail("\"splash\"", "'" + path + "' is not a PNG image");
        context.output.AddFile("app_splash.png", std::move(bytes));
        return true;
    }
    // 1x1 opaque dark grey PNG.
    static const uint8_t kDefaultSplash[] = {
        0x89, 0x50, 0x4E, 0x47, 0x0D, 0x0A, 0x1A, 0x0A, 0x00, 0x00, 0x00, 0x0D, 0x49, 0x48,
        0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x02, 0x00, 0x00,
        0x00, 0x90, 0x77, 0x53, 0xDE, 0x00, 0x00, 0x00, 0x0C, 0x49, 0x44, 0x41, 0x54, 0x08,
        0xD7, 0x63, 0x10, 0x11, 0x11, 0x01, 0x00, 0x00, 0xCC, 0x00, 0x67, 0x9E, 0x6B, 0x4E,
        0x5B, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4E, 0x44, 0xAE, 0x42, 0x60, 0x82};
    context.output.AddFile("app_splash.png", kDefaultSplash, sizeof(kDefaultSplash));
    return true;
}

// Puts the core assembly and the compiled project scripts in the data folder, scripts under
// "Managed/User". An empty path or an empty script assembly is no error; that part is left out.
bool AddManagedAssemblies(BuildContext& context)
{
    if (!context.engineAssemblyPath.empty())
    {
        dynamic_array<uint8_t> engine(kMemTools);
        if (!ReadWholeFile(context.engineAssemblyPath, engine))
            return context.Fail("Managed",
                                "cannot read the core assembly '" + context.engineAssemblyPath + "'");
        context.output.AddFile(ZeltaStr(kDataFolderInApp) + "Managed/ZeltaEngine.dll", std::move(engine));
        dynamic_array<uint8_t> symbols(kMemTools);
        // Debug symbols are optional: when the .mdb file cannot be read the build goes on without
        // it, unlike the assembly above.
        if (ReadWholeFile(context.engineAssemblyPath + ".mdb", symbols))
            context.output.AddFile(ZeltaStr(kDataFolderInApp) + "Managed/ZeltaEngine.dll.mdb",
                                   std::move(symbols));
    }
    if (!context.gameAssembly.empty())
        context.output.AddFile(ZeltaStr(kDataFolderInApp) + "Managed/User/" + kGameAssemblyName,
                               context.gameAssembly.data(), context.gameAssembly.size());
    if (!context.gameAssemblySymbols.empty())
        context.output.AddFile(ZeltaStr(kDataFolderInApp) + "Managed/User/" + kGameAssemblyName + ".mdb",
                               context.gameAssemblySymbols.data(), context.gameAssemblySymbols.size());
    return true;
}

// The built-in resource files are generated with the engine's own classes for every build unless a
// folder of prepared ones is given, so a built application runs without further files.
bool AddBuiltinResources(BuildContext& context, const ZeltaStr& folder)
{
    std::error_code code;
    // `source` is where the files are read from; `generated` is set only when this function made
    // the folder itself and so decides whether it is deleted at the end. A folder given by the
    // caller leaves it empty and is not touched.
    fs::path source(folder.c_str());
    fs::path generated;
    if (folder.empty())
    {
        // mkdtemp replaces the XXXXXX in place, which is why the pattern is a writable
        // std::string. `code` is tested first, so a failed lookup of the temporary folder does not
        // lead to a folder being made elsewhere.
        std::string pattern = (fs::temp_directory_path(code) / "zelta-build-builtin-XXXXXX").string();
        if (code || mkdtemp(pattern.data()) == nullptr)
            return context.Fail("built-in resources", "cannot make a temporary folder to generate them in");
        generated = source = pattern;
        context.Progress("generating the built-in resources");
        std::string error;
        if (!builtin::WriteBuiltinResources(generated.string(), error))
        {
            fs::remove_all(generated, code);
            return context.Fail("built-in resources", error.c_str());
        }
    }
    bool ok = true;
    for (const char* name : {builtin::kDefaultResourcesFileName, builtin::kExtraResourcesFileName})
    {
        const fs::path path = source / name;
        dynamic_array<uint8_t> bytes(kMemTools);
        // A folder that lacks one would give an application the player cannot start.
        if (!ReadWholeFile(path.string().c_str(), bytes))
        {
            // Leaves the loop instead of returning, so that the temporary folder is still removed
            // below. Fail gives false, which becomes the result.
            ok = context.Fail("built-in resources", ZeltaStr("cannot read '") + path.c_str() + "'");
            break;
        }
        context.output.AddFile(ZeltaStr(kDataFolderInApp) + "Resources/" + name, std::move(bytes));
    }
    if (!generated.empty())
        fs::remove_all(generated, code);
    return ok;
}
} // namespace

bool ParseProjectText(BuildContext& context, const char* text, size_t size)
{
    // Comments and trailing commas are accepted on top of plain JSON, since projects are written
    // by hand.
    constexpr unsigned kFlags = rapidjson::kParseCommentsFlag | rapidjson::kParseTrailingCommasFlag;
    context.project.Parse<kFlags>(text, size);
    if (context.project.HasParseError())
    {
        int line = 1;
        for (size_t i = 0; i < context.project.GetErrorOffset() && i < size; ++i)
            line += text[i] == '\n' ? 1 : 0;
        return context.Fail("line " + ZeltaStr(std::to_string(line).c_str()),
                            rapidjson::GetParseError_En(context.project.GetParseError()));
    }
    if (!context.project.IsObject())
        return context.Fail("", "the project must be a JSON object");
    // An unknown key is an error and not ignored, so a misspelled "scene" is reported instead of
    // giving an application without scenes. A new top-level key must be added to kTopLevelKeys or
    // projects using it are refused here.
    for (auto member = context.project.MemberBegin(); member != context.project.MemberEnd(); ++member)
    {
        bool known = false;
        for (const char* key : kTopLevelKeys)
            known = known || member->name == key;
        if (!known)
            return context.Fail("", ZeltaStr("unknown key \"") + member->name.GetString() + "\"");
    }
    // These three may be missing, but if present they must be arrays.
    for (const char* list : {"scripts", "assets", "scenes"})
    {
        if (context.project.HasMember(list) && !context.project[list].IsArray())
            return context.Fail(ZeltaStr("\"") + list + "\"", "must be an array");
    }
    return true;
}

int BuildProject(const ZeltaStr& project, const ZeltaStr& outputFolder, const BuildOptions& options)
{
    std::error_code code;
    // The argument may be the project file or its folder: for a folder "demo" the file becomes
    // "demo/project.json". The overload taking `code` does not throw for a path that does not
    // exist; reading the file below then reports it.
    fs::path projectFile(project.c_str());
    if (fs::is_directory(projectFile, code))
        projectFile /= "project.json";
    // A bare "project.json" has an empty parent path, so "." stands for the current folder.
    const ZeltaStr projectFolder =
        projectFile.parent_path().empty() ? ZeltaStr(".") : ZeltaStr(projectFile.parent_path().c_str());
    BuildContext context(projectFolder, projectFile.c_str(), options.verbose);
    context.engineAssemblyPath = options.engineAssembly;
    dynamic_array<uint8_t> text(kMemTools);
    if (!ReadWholeFile(projectFile.c_str(), text))
    {
        context.Fail("", "cannot read the project file");
        return 1;
    }
    context.Progress("project %s", projectFile.c_str());
    // The || chain runs the steps from left to right and stops at the first that fails, so a later
    // step can count on the results the earlier ones left in `context`.
    if (!ParseProjectText(context, reinterpret_cast<const char*>(text.data()), text.size()) ||
        !BuildScripts(context) || !BuildAssets(context) || !BuildScenes(context) || !BuildManagers(context) ||
        !BuildPreloadData(context))
        return 1;
    context.Progress("writing serialized files");
    for (std::unique_ptr<BuildFile>& file : context.GetFiles())
    {
        if (!WriteSerializedFile(context, *file))
            return 1;
    }
    // BuildPackedData comes last, when the serialized files, assemblies, splash and built-in
    // resources are already in context.output.
    if (!AddManagedAssemblies(context) || !AddSplash(context) ||
        !AddBuiltinResources(context, options.builtinResources) || !BuildPackedData(context))
        return 1;
    BuildOutput::CommitCounts counts;
    ZeltaStr error;
    // Up to here the files were only collected in memory, which is why the early returns above
    // leave the output folder as it was.
    if (!context.output.Commit(outputFolder, counts, error))
    {
        context.Fail("output", error);
        return 1;
    }
    context.Progress("done: %d file(s) written, %d unchanged, %d removed, in %s", counts.written,
                     counts.unchanged, counts.removed, outputFolder.c_str());
    return 0;
}
