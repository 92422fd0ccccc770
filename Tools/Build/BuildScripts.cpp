// Scripts: the project's C# files are compiled with mcs against the core assembly into the game
// assembly; a small reflection program run on Mono then lists each script class with the fields the
// engine serializes, in the engine's order and form. Each class gets a MonoScript record in the
// global assets file (path IDs from 2; 1 is the preload list), and its behaviours are laid out as
// the native behaviour record followed by those fields.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Math/Vector3.h"
#include "Runtime/Math/Vector4.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Serialize/GenerateTypeTreeTransfer.h"
#include "Tools/Build/BuildContext.h"
#include "Tools/Build/BuildProcess.h"
#include "Tools/Build/BuildSteps.h"
#include "Tools/Build/ObjectDefaults.h"

namespace fs = std::filesystem;

// The text of Managed/ScriptFields.cs, compiled into the builder.
extern const char kScriptFieldsSource[];

namespace
{
// The native part of a behaviour: what every script behaviour stores before its script's fields.
struct BehaviourRecord
{
    PPtr<GameObject> m_GameObject;
    uint8_t m_Enabled = 1;
    PPtr<MonoScript> m_Script;
    ZeltaStr m_Name;
    // The call order here is the byte order of the record. GenerateTypeTreeForValue walks this
    // method to build the layout, so moving a line moves the field in each behaviour written with
    // it.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_GameObject, "m_GameObject");
        transfer.Transfer(m_Enabled, "m_Enabled");
        // m_Enabled takes one byte; without the alignment m_Script would start right after it, at
        // an odd offset.
        transfer.Align();
        transfer.Transfer(m_Script, "m_Script");
        transfer.Transfer(m_Name, "m_Name");
    }
};

// Builds the layout of T on the first call and keeps it for the life of the process, so the
// returned reference stays valid. typeName counts only on that first call.
template <class T>
const TypeTree& EngineStructTree(const char* typeName)
{
    static TypeTree* s_Tree = nullptr;
    if (s_Tree == nullptr)
    {
        s_Tree = new TypeTree(kMemTypeTree);
        T value{};
        GenerateTypeTreeForValue(value, typeName, *s_Tree);
    }
    return *s_Tree;
}

// The match is exact, case included. Null tells AppendField that the form is not an engine struct,
// which it treats as a form it cannot lay out.
const TypeTree* FindEngineStruct(const ZeltaStr& form)
{
    if (form == "Vector2f")
        return &EngineStructTree<Vector2f>("Vector2f");
    if (form == "Vector3f")
        return &EngineStructTree<Vector3f>("Vector3f");
    if (form == "Vector4f")
        return &EngineStructTree<Vector4f>("Vector4f");
    if (form == "Quaternionf")
        return &EngineStructTree<Quaternionf>("Quaternionf");
    if (form == "ColorRGBA")
        return &EngineStructTree<ColorRGBAf>("ColorRGBA");
    if (form == "Rectf")
        return &EngineStructTree<Rectf>("Rectf");
    return nullptr;
}

// The byte size of a fixed-size form, or 0 for anything else. AppendField relies on that 0 to go
// on to the string, reference, vector and struct forms.
int32_t BasicSize(const ZeltaStr& form)
{
    if (form == "SInt8" || form == "UInt8")
        return 1;
    if (form == "SInt16" || form == "UInt16")
        return 2;
    if (form == "int" || form == "unsigned int" || form == "float")
        return 4;
    if (form == "SInt64" || form == "UInt64" || form == "double")
        return 8;
    return 0;
}

// Appends one managed field's node (and its children) at `level`.
bool AppendField(TypeTree& tree, int level, const ZeltaStr& name, const ZeltaStr& form, uint32_t flags)
{
    TypeTreeIterator node = tree.AppendNode(level);
    if (node.IsNull())
        return false;
    tree.AssignNameString(node, name.c_str());
    // The index is the node's position within this tree alone. AddScriptBehaviour numbers the
    // nodes again once the fields have been joined to the native record.
    tree.GetNodeForWrite(node).m_Index = int32_t(node.GetIndex());
    // Adds a childless node of known size. The caller passes the absolute level, so leaves must be
    // added in order, straight after the node they belong under.
    auto basic = [&](const char* type, const char* nodeName, int nodeLevel, int32_t size)
    {
        TypeTreeIterator leaf = tree.AppendNode(nodeLevel);
        tree.AssignTypeString(leaf, type);
        tree.AssignNameString(leaf, nodeName);
        tree.GetNodeForWrite(leaf).m_ByteSize = size;
        tree.GetNodeForWrite(leaf).m_Index = int32_t(leaf.GetIndex());
    };
    // Only basic forms take the caller's flags; the branches below set their own or leave the
    // node's flags as they are.
    if (const int32_t size = BasicSize(form))
    {
        tree.AssignTypeString(node, form.c_str());
        tree.GetNodeForWrite(node).m_ByteSize = size;
        tree.GetNodeForWrite(node).m_MetaFlag = flags;
        return true;
    }
    // Nodes with children are marked -1 and their sizes are not added up. This holds even for a
    // reference, whose two leaves are 4 and 8 bytes.
    tree.GetNodeForWrite(node).m_ByteSize = -1;
    if (form == "string")
    {
        tree.AssignTypeString(node, "string");
        // A string can end at any offset, since its length varies, so the flag asks for alignment
        // before the next field.
        tree.GetNodeForWrite(node).m_MetaFlag = kMetaAlignAfter;
        TypeTreeIterator array = tree.AppendNode(level + 1);
        tree.AssignTypeString(array, "Array");
        tree.AssignNameString(array, "Array");
        // An array node is followed by exactly two children: the element count, then one node that
        // describes a single element. For a string that element is a one-byte char.
        tree.GetNodeForWrite(array).m_IsArray = 1;
        tree.GetNodeForWrite(array).m_Index = int32_t(array.GetIndex());
        basic("int", "size", level + 2, 4);
        basic("char", "data", level + 2, 1);
        return true;
    }
    if (form.compare(0, 5, "PPtr<") == 0)
    {
        // The whole form, target class included, becomes the type name; only the prefix decides
        // the branch.
        tree.AssignTypeString(node, form.c_str());
        basic("int", "m_FileID", level + 1, 4);
        basic("SInt64", "m_PathID", level + 1, 8);
        return true;
    }
    if (form == "vector")
    {
        tree.AssignTypeString(node, "vector");
        TypeTreeIterator array = tree.AppendNode(level + 1);
        tree.AssignTypeString(array, "Array");
        tree.AssignNameString(array, "Array");
        tree.GetNodeForWrite(array).m_IsArray = 1;
        tree.GetNodeForWrite(array).m_Index = int32_t(array.GetIndex());
        basic("int", "size", level + 2, 4);
        return true; // the element follows as the next field, at level + 2
    }
    if (form.compare(0, 7, "struct:") == 0)
    {
        // Skips the seven characters of the prefix, so "struct:Item" gives the type name "Item".
        tree.AssignTypeString(node, form.c_str() + 7);
        return true; // its fields follow one level down
    }
    if (const TypeTree* engine = FindEngineStruct(form))
    {
        tree.AssignTypeString(node, form.c_str());
        // Only the children of the engine struct's root are added. The root itself is replaced by
        // this node, which carries the field's name.
        return tree.AppendChildren(node, engine->Root());
    }
    return false;
}

// The listing of the reflection program, into script classes with their trees and defaults.
bool ReadListing(BuildContext& context, const ZeltaStr& listing,
                 BuildMap<ZeltaStr, rapidjson::Document>& defaults)
{
    std::istringstream lines(listing.c_str());
    std::string line;
    BuildScriptClass* current = nullptr;
    BuildVector<int> levels; // tree level of each listing depth
    int64_t nextPathID = 2;
    // Field depth in the listing -> tree level; vectors add two levels (Array, data).
    BuildVector<int> depthLevel;
    while (std::getline(lines, line))
    {
        BuildVector<ZeltaStr> parts;
        size_t start = 0;
        // Cuts the line at each tab and keeps empty pieces, so a class without a namespace still
        // has four parts: "class", "", "Foo" and "1". The rest after the last tab is added below,
        // so parts[0] exists even for a blank line.
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            parts.push_back(ZeltaStr(line.substr(start, tab - start).c_str()));
        parts.push_back(ZeltaStr(line.substr(start).c_str()));
        if (parts[0] == "class" && parts.size() == 4)
        {
            // Scripts and their defaults are both keyed by the class name without its namespace.
            // AddScriptBehaviour looks them up by the same name.
            BuildScriptClass& script = context.scripts[parts[2]];
            script.className = parts[2];
            script.nameSpace = parts[1];
            script.isBehaviour = parts[3] == "1";
            // IDs follow the order of the listing, not the sorting of the map, so they must be
            // stored with the script for later use.
            script.pathID = nextPathID++;
            script.fieldTree = std::make_shared<TypeTree>(kMemTypeTree);
            current = &script;
            // Starts the class afresh: a field at depth 0 goes to tree level 1, directly below the
            // root at level 0.
            depthLevel.assign(1, 1);
            // Makes the entry an empty object even when no field brings a default, so members can
            // be added and IsObject holds later.
            defaults[parts[2]].SetObject();
            continue;
        }
        // A field line has five parts: the word, depth, name, form and default value as JSON. It
        // must come after a class line, as it is added to the current class.
        if (parts[0] != "field" || parts.size() != 5 || current == nullptr)
            return context.Fail("scripts", ZeltaStr("the script field listing is damaged: ") + line.c_str());
        const int depth = std::atoi(parts[1].c_str());
        // A field can be at most one level deeper than the one before it, because depthLevel holds
        // an entry for each open depth plus one for children of the last field.
        if (depth < 0 || size_t(depth) >= depthLevel.size())
            return context.Fail("scripts", ZeltaStr("the script field listing is damaged: ") + line.c_str());
        // Going back to a shallower depth drops the levels of the fields that are now closed. The
        // entry for this depth stays, so siblings share a level.
        depthLevel.resize(size_t(depth) + 1);
        const int level = depthLevel[size_t(depth)];
        // The flag goes by the form alone: every UInt8 field gets it and other forms get none.
        const uint32_t flags = parts[3] == "UInt8" ? uint32_t(kTreatIntegerValueAsBoolean) : 0u;
        if (!AppendField(*current->fieldTree, level, parts[2], parts[3], flags))
            return context.Fail("script '" + current->className + "'",
                                "field '" + parts[2] + "' has a form the builder cannot lay out (" +
                                    parts[3] + ")");
        // A vector at depth 0 sits at level 1, so its element at depth 1 goes to level 3, beside
        // "size". If that element is a struct, its own fields at depth 2 go to level 4.
        depthLevel.push_back(parts[3] == "vector" ? level + 2 : level + 1);
        // Defaults are taken only from top-level fields. One that is empty or does not parse is
        // left out without failing the build.
        if (depth == 0 && !parts[4].empty())
        {
            rapidjson::Document& document = defaults[current->className];
            // Parsing with the target document's allocator lets AddMember move the value in
            // without a copy, and its memory lives as long as that document.
            rapidjson::Document value(&document.GetAllocator());
            if (!value.Parse(parts[4].c_str()).HasParseError())
                document.AddMember(rapidjson::Value(parts[2].c_str(), document.GetAllocator()), value,
                                   document.GetAllocator());
        }
    }
    return true;
}

// Filled by BuildScripts and read by AddScriptBehaviour, which is why the scripts have to be built
// before any behaviour is added.
BuildMap<ZeltaStr, rapidjson::Document>& ScriptDefaults()
{
    static BuildMap<ZeltaStr, rapidjson::Document> s_Defaults;
    return s_Defaults;
}
} // namespace

bool BuildScripts(BuildContext& context)
{
    if (!context.project.HasMember("scripts"))
        return true;
    const rapidjson::Value& list = context.project["scripts"];
    if (!list.IsArray())
        return context.Fail("\"scripts\"", "must be an array of C# file paths");
    BuildVector<ZeltaStr> sources;
    for (const rapidjson::Value& entry : list.GetArray())
    {
        if (!entry.IsString())
            return context.Fail("\"scripts\"", "must be an array of C# file paths");
        ZeltaStr path;
        if (!context.ProjectPath(entry.GetString(), "\"scripts\"", path))
            return false;
        if (!fs::is_regular_file(path.c_str()))
            return context.Fail("\"scripts\"", ZeltaStr("'") + entry.GetString() + "' does not exist");
        sources.push_back(path);
    }
    // Returning here, before the core assembly is looked for, lets a project with an empty list
    // build without one.
    if (sources.empty())
        return true;
    if (context.engineAssemblyPath.empty() || !fs::is_regular_file(context.engineAssemblyPath.c_str()))
        return context.Fail("\"scripts\"",
                            "the core assembly ZeltaEngine.dll was not found (give --engine-assembly)");
    TemporaryFolder temporary;
    if (temporary.path.empty())
        return context.Fail("\"scripts\"", "cannot make a temporary folder");
    context.Progress("compiling %zu script file(s)", sources.size());
    const ZeltaStr assembly = temporary.path + "/" + kGameAssemblyName;
    // Each argument is its own entry. "-debug" makes mcs write the symbol file that is read below
    // under the assembly's full name plus ".mdb".
    BuildVector<ZeltaStr> compile = {"mcs",    "-nologo",          "-target:library",
                                     "-debug", "-out:" + assembly, "-r:" + context.engineAssemblyPath};
    for (const ZeltaStr& source : sources)
        compile.push_back(source);
    ZeltaStr output;
    if (RunProgram(compile, output) != 0)
        return context.Fail("\"scripts\"", "the C# compiler failed:\n" + output);
    // The assembly is kept in memory from here on. The file in the temporary folder is still
    // needed as input for the lister.
    if (!ReadWholeFile(assembly, context.gameAssembly))
        return context.Fail("\"scripts\"", "the compiler wrote no assembly");
    // Symbols are a help, not a need: an assembly without them still runs.
    if (!ReadWholeFile(assembly + ".mdb", context.gameAssemblySymbols))
        context.gameAssemblySymbols.clear();

    const ZeltaStr lister = temporary.path + "/ScriptFields.exe";
    const ZeltaStr listerSource = temporary.path + "/ScriptFields.cs";
    // If the file cannot be opened nothing is reported here; the compile that follows fails for
    // want of its source.
    if (std::FILE* file = std::fopen(listerSource.c_str(), "wb"))
    {
        std::fputs(kScriptFieldsSource, file);
        std::fclose(file);
    }
    output.clear();
    if (RunProgram({"mcs", "-nologo", "-out:" + lister, listerSource}, output) != 0)
        return context.Fail("\"scripts\"", "cannot compile the script field lister:\n" + output);
    // ReadListing rejects any line it does not know, so text left from the compiler run must not
    // be mixed with the listing.
    output.clear();
    if (RunProgram({"mono", lister, assembly, context.engineAssemblyPath}, output) != 0)
        return context.Fail("\"scripts\"", "cannot list the script classes:\n" + output);
    if (!ReadListing(context, output, ScriptDefaults()))
        return false;
    context.Progress("%zu script class(es)", context.scripts.size());

    BuildFile& file = context.GetFile(kGlobalAssetsFile);
    // Records are added in map order, but each uses the path ID given while listing, so the order
    // has no effect on references.
    for (const auto& [name, script] : context.scripts)
    {
        rapidjson::Document fields;
        fields.SetObject();
        auto& allocator = fields.GetAllocator();
        fields.AddMember("m_Name", rapidjson::Value(name.c_str(), allocator), allocator);
        fields.AddMember("m_ClassName", rapidjson::Value(name.c_str(), allocator), allocator);
        fields.AddMember("m_Namespace", rapidjson::Value(script.nameSpace.c_str(), allocator), allocator);
        // The assembly name is referenced, not copied, as the constant outlives the document. The
        // strings above are copied into the allocator.
        fields.AddMember("m_AssemblyName", rapidjson::StringRef(kGameAssemblyName), allocator);
        if (!context.AddObjectFromJson(file, script.pathID, "MonoScript", nullptr, &fields,
                                       "script '" + name + "'"))
            return false;
    }
    return true;
}

bool AddScriptBehaviour(BuildContext& context, BuildFile& file, int64_t pathID, const char* scriptName,
                        const rapidjson::Value* fields, int64_t gameObjectPathID, bool enabled,
                        const ZeltaStr& object)
{
    // Finds only classes that BuildScripts has already listed.
    const auto found = context.scripts.find(scriptName);
    if (found == context.scripts.end())
        return context.Fail(object,
                            ZeltaStr("no script class named '") + scriptName + "' in the project's scripts");
    BuildScriptClass& script = found->second;
    // The listing also holds classes that are not behaviours. They get a MonoScript record but
    // cannot be put on a game object.
    if (!script.isBehaviour)
        return context.Fail(object, ZeltaStr("script class '") + scriptName + "' is not a behaviour");
    if (fields != nullptr && !fields->IsObject())
        return context.Fail(object, "\"fields\" must be an object");
    // One layout per script: the native record, then the script's fields.
    static BuildMap<ZeltaStr, std::shared_ptr<TypeTree>> s_Trees;
    // An empty entry means the layout is not built yet. Later behaviours of the same script reuse
    // the tree, so it must not be changed for a single object.
    std::shared_ptr<TypeTree>& tree = s_Trees[scriptName];
    if (tree == nullptr)
    {
        tree = std::make_shared<TypeTree>(kMemTypeTree);
        // The engine's own layout of the native part when it has the class, else the record above.
        ClassDefaults native;
        ZeltaStr ignored;
        const RTTI* type = RTTI::FindTypeByName("VudoRuvoviroz");
        if (type != nullptr && type->GetFactory() != nullptr &&
            GetClassDefaults("VudoRuvoviroz", native, ignored))
            *tree = native.tree;
        else
        {
            BehaviourRecord record;
            GenerateTypeTreeForValue(record, "VudoRuvoviroz", *tree, kTransferPersistentIDs);
        }
        // The script's fields become children of the native root, after the native ones. A field
        // tree with just its root has nothing to add.
        const TypeTreeIterator root = tree->Root();
        if (!script.fieldTree->Root().IsNull() && script.fieldTree->GetNodeCount() > 1 &&
            !tree->AppendChildren(root, script.fieldTree->Root()))
            return context.Fail(object, "the script's fields cannot be laid out");
        // Script fields now sit behind the native nodes, so the positions they had in their own
        // tree no longer hold. All nodes are numbered anew.
        for (size_t i = 0; i < tree->GetNodeCount(); ++i)
            tree->GetNodeForWrite(i).m_Index = int32_t(i);
    }
    rapidjson::Document merged;
    merged.SetObject();
    auto& allocator = merged.GetAllocator();
    const rapidjson::Document& scriptDefaults = ScriptDefaults()[scriptName];
    if (scriptDefaults.IsObject())
    {
        // Names and values are deep copies, because the defaults are needed again for the next
        // behaviour of this script.
        for (auto member = scriptDefaults.MemberBegin(); member != scriptDefaults.MemberEnd(); ++member)
            merged.AddMember(rapidjson::Value(member->name, allocator),
                             rapidjson::Value(member->value, allocator), allocator);
    }
    if (fields != nullptr)
    {
        for (auto member = fields->MemberBegin(); member != fields->MemberEnd(); ++member)
        {
            static const char* const kNative[] = {"m_GameObject", "m_Enabled", "m_Script", "m_Name"};
            for (const char* native : kNative)
            {
                // These names belong to the native record. Taking them from the project would
                // clash with the members added below.
                if (member->name == native)
                    return context.Fail(object, ZeltaStr("field '") + native + "' is set by the builder");
            }
            // AddMember does not look for an existing name, so the default is removed first: with
            // a default speed of 5 and a given speed of 8, only 8 remains. A struct is replaced
            // whole, not merged member by member.
            merged.RemoveMember(member->name.GetString());
            merged.AddMember(rapidjson::Value(member->name, allocator),
                             rapidjson::Value(member->value, allocator), allocator);
        }
    }
    // The reference has file ID 0, so the game object must be in the same file as the behaviour.
    merged.AddMember("m_GameObject", LocalReference(gameObjectPathID, allocator), allocator);
    merged.AddMember("m_Enabled", enabled ? 1 : 0, allocator);
    merged.AddMember("m_Script", rapidjson::Value(scriptName, allocator), allocator);
    BuildObject built;
    built.pathID = pathID;
    built.classID = kScriptBehaviourClassID;
    built.tree = tree;
    // File IDs in references are relative to the file that holds the object, so the file has to be
    // set before the fields are written.
    context.SetCurrentFile(&file);
    ZeltaStr error;
    // The file's script list and objects are touched only after this succeeds, so a failed
    // behaviour leaves no entry in either.
    if (!WriteObjectBytesFromJson(*tree, nullptr, 0, &merged, &context, built.bytes, error))
        return context.Fail(object, error);
    // The file's script list names the MonoScript the behaviour's layout belongs to.
    const int32_t scriptFile = file.FileIDOf(kGlobalAssetsFile);
    // Behaviours of one script in one file share a list entry. The search relies on
    // scriptTypeIndex starting below zero and ends at the first match.
    for (size_t i = 0; i < file.scriptTypes.size() && built.scriptTypeIndex < 0; ++i)
    {
        if (file.scriptTypes[i] == std::make_pair(scriptFile, script.pathID))
            built.scriptTypeIndex = int(i);
    }
    if (built.scriptTypeIndex < 0)
    {
        // The first behaviour of a script in this file adds the entry and takes its index: with
        // two entries already there, it gets 2.
        file.scriptTypes.push_back({scriptFile, script.pathID});
        built.scriptTypeIndex = int(file.scriptTypes.size() - 1);
    }
    file.objects.push_back(std::move(built));
    return true;
}
