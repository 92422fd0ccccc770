/*
 * Builds shaders, meshes, textures and a material in memory and serializes them into two resource
 * files. For each file a FileContents owns the objects, records the identifier each one gets in
 * the file, and supplies the converter that turns references between them into those identifiers.
 * Objects are added first, then filled in, and written last, so a failure on the way returns
 * before that file is written and the destructor still frees what was made. WriteBuiltinResources
 * runs the two writers in turn and stops at the first error.
 */
#include "Tools/BuiltinResources/BuiltinResourceGenerator.h"

#include <cmath>
#include <map>
#include <vector>

#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Mesh/MeshPrimitives.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Misc/BuiltinResourceIDs.h"
#include "Runtime/Serialize/PersistentIDConversion.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/Shaders/GpuPrograms/ShaderBlob.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/BuiltinResources/BuiltinShaderSources.h"

namespace builtin
{
namespace
{
// References between objects of the file being written: each object's identifier in that file.
class FileLocalConverter : public PersistentIDConverter
{
public:
    // Instance ID to identifier in the file, filled by FileContents::Add. An object must be listed
    // here before Write for references to it to resolve.
    std::map<int32_t, int64_t> local;
    // The reverse lookup searches the map linearly, which is enough for a few dozen objects. Only
    // file index 0 is matched; anything else gives 0, no object.
    int32_t LocalSerializedObjectIdentifierToInstanceID(const LocalSerializedObjectIdentifier& id) override
    {
        for (const auto& [instance, path] : local)
            if (path == id.localIdentifierInFile && id.localSerializedFileIndex == 0)
                return instance;
        return 0;
    }
    // An object that was not added to this file yields a default-constructed identifier rather
    // than an error.
    LocalSerializedObjectIdentifier InstanceIDToLocalSerializedObjectIdentifier(int32_t instanceID) override
    {
        LocalSerializedObjectIdentifier id;
        auto found = local.find(instanceID);
        if (found != local.end())
            id.localIdentifierInFile = found->second;
        return id;
    }
};

// The objects of one file, destroyed when it has been written.
class FileContents
{
public:
    // Runs on early returns too, so the writers below need no cleanup of their own.
    ~FileContents()
    {
        for (auto& [path, object] : m_Objects)
            DestroySingleObject(object);
    }
    // The returned pointer is borrowed: the object belongs to this FileContents and dies with it.
    // It is registered before the caller fills it in, so an object whose building fails is still
    // destroyed.
    template <class T>
    T* Add(int64_t pathID, const char* name)
    {
        T* object = CreateObjectFromCode<T>(kAwakeCreatedOrInstantiated);
        object->SetName(name);
        m_Objects.emplace_back(pathID, object);
        m_Converter.local[object->GetInstanceID()] = pathID;
        return object;
    }
    // The converter is global state, so it is installed just around the AddObject calls and the
    // previous one is put back before either return. It must not stay installed, since it is a
    // member of this short-lived object.
    bool Write(const std::string& path, std::string& error)
    {
        PersistentIDConverter* previous = GetPersistentIDConverter();
        SetPersistentIDConverter(&m_Converter);
        SerializedFileWriter writer;
        bool ok = true;
        // Once one object fails, `ok` short-circuits and the rest are skipped.
        for (auto& [pathID, object] : m_Objects)
            ok = ok && writer.AddObject(pathID, *object);
        SetPersistentIDConverter(previous);
        if (!ok || !writer.WriteToFile(path.c_str()))
        {
            error = "could not write '" + path + "'";
            return false;
        }
        return true;
    }

private:
    std::vector<std::pair<int64_t, Object*>> m_Objects;
    FileLocalConverter m_Converter;
};

} // namespace

// Works in two passes: the compiled-program blobs create the shader, then its parsed form is given
// properties and tags and the shader is created again from that form. `source.hasColor` and
// `source.hasMainTex` must agree with the uniforms the GLSL declares.
bool BuildBuiltinShader(Shader& shader, const BuiltinShaderSource& source, std::string& error)
{
    GpuProgramDesc desc;
    desc.source = source.glsl;
    if (source.hasMainTex)
        desc.samplers.push_back({"_MainTex", 0});
    std::vector<uint8_t> entry;
    WriteGlesProgramData(kShaderGpuProgramGLES2, desc, entry);
    // The GLSL is encoded once and the same block is stored for all three platforms, so a source
    // must compile on each of them.
    const std::vector<uint8_t> block = BuildProgramBlock({entry});
    ShaderPlatformBlobs blobs;
    for (uint32_t platform :
         {kShaderCompPlatformGLES20, kShaderCompPlatformGLES3Plus, kShaderCompPlatformOpenGLCore})
        if (!AddPlatformBlob(blobs, platform, block))
        {
            error = std::string("could not compress the programs of ") + source.name;
            return false;
        }
    shader.SetName(source.name);
    if (!shader.CreateFromBlob(blobs, {{"", 0}}, kGfxRendererOpenGLES3x))
    {
        error = std::string("could not build ") + source.name;
        return false;
    }
    // A reference into the shader, so the edits below change it in place. They index subshader 0
    // and pass 0, which therefore have to exist after CreateFromBlob.
    SerializedShader& form = shader.GetParsedForm();
    const auto addProperty = [&](const char* name, const char* description, int type)
    {
        SerializedProperty p;
        p.m_Name = name;
        p.m_Description = description;
        p.m_Type = type;
        // White is neutral for the shaders that multiply by `_Color`. Texture properties keep the
        // default-constructed value.
        if (type == kSerializedPropColor)
            p.m_DefValue[0] = p.m_DefValue[1] = p.m_DefValue[2] = p.m_DefValue[3] = 1.0f;
        form.m_PropInfo.m_Props.push_back(p);
    };
    if (source.hasColor)
        addProperty("_Color", "Main Color", kSerializedPropColor);
    if (source.hasMainTex)
        addProperty("_MainTex", "Base (RGB)", kSerializedPropTexture);
    // Shaders whose source has a null queue get no "Queue" tag at all.
    if (source.queue)
        form.m_SubShaders[0].m_Tags.tags["Queue"] = source.queue;
    form.m_SubShaders[0].m_Passes[0].m_Name = "FORWARD";
    form.m_SubShaders[0].m_Tags.tags["RenderType"] = "Opaque";
    // Needed last: the properties and tags were added after the first creation.
    return shader.CreateFromParsedForm(kGfxRendererOpenGLES3x);
}

namespace
{
// Fills a square RGBA32 texture without mipmaps with one colour. With `softDisc` the alpha of
// `rgba` is replaced by a radial falloff, while the colour stays uniform up to the corners.
bool FillTexture(Texture2D& texture, int size, const uint8_t rgba[4], bool softDisc)
{
    if (!texture.InitTexture(size, size, kTexFormatRGBA32, false))
        return false;
    std::vector<uint8_t> pixels(size_t(size) * size_t(size) * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
        {
            uint8_t* p = &pixels[(size_t(y) * size_t(size) + size_t(x)) * 4];
            p[0] = rgba[0], p[1] = rgba[1], p[2] = rgba[2], p[3] = rgba[3];
            if (softDisc)
            {
                // A disc fading to transparent at its rim.
                const float dx = (x + 0.5f) / size * 2 - 1, dy = (y + 0.5f) / size * 2 - 1;
                // Distance from the centre in units of half the width. At size 32, pixel (15, 15)
                // has d = 0.044 and alpha 243, pixel (0, 15) has d = 0.969 and alpha 7, and the
                // corner at d = 1.37 is clamped to 0.
                const float d = std::sqrt(dx * dx + dy * dy);
                p[3] = uint8_t(255.0f * std::fmax(0.0f, std::fmin(1.0f, 1.0f - d)));
            }
        }
    return texture.LoadRawTextureData(pixels.data(), pixels.size());
}

bool WriteDefaultResources(const std::string& path, std::string& error)
{
    FileContents file;
    const struct
    {
        int64_t id;
        const BuiltinShaderSource& source;
    } shaders[] = {{kErrorShader, GetErrorShaderSource()},
                   {kClearShader, GetClearShaderSource()},
                   {kColoredShader, GetColoredShaderSource()}};
    for (const auto& s : shaders)
        if (!BuildBuiltinShader(*file.Add<Shader>(s.id, s.source.name), s.source, error))
            return false;
    const struct
    {
        int64_t id;
        const char* name;
        PrimitiveMeshType type;
    } meshes[] = {
        {kCubeMesh, "Cube", kPrimitiveCube},
        {kNewSphereMesh, "Sphere", kPrimitiveSphere},
        {kNewPlaneMesh, "Plane", kPrimitivePlane},
        {kQuadMesh, "Quad", kPrimitiveQuad},
        {kNewCylinderMesh, "Cylinder", kPrimitiveCylinder},
        {kNewCapsuleMesh, "Capsule", kPrimitiveCapsule},
        {kSphereMesh, "Sphere", kPrimitiveSphere},
        {kCylinderMesh, "Cylinder", kPrimitiveCylinder},
        {kPlaneMesh, "Plane", kPrimitivePlane},
        {kCapsuleMesh, "Capsule", kPrimitiveCapsule},
    };
    for (const auto& m : meshes)
        if (!BuildPrimitiveMesh(m.type, *file.Add<Mesh>(m.id, m.name)))
        {
            error = std::string("could not build the mesh ") + m.name;
            return false;
        }
    const uint8_t white[4] = {255, 255, 255, 255};
    if (!FillTexture(*file.Add<Texture2D>(kSoftTexture, "Soft"), 32, white, true))
    {
        error = "could not build the soft texture";
        return false;
    }
    return file.Write(path, error);
}

bool WriteExtraResources(const std::string& path, std::string& error)
{
    FileContents file;
    const struct
    {
        int64_t id;
        const char* name;
        // The bump colour is a flat normal: unpacked as value * 2 - 1, 128 of 255 gives about 0
        // for x and y, and 255 gives 1 for z.
        uint8_t rgba[4];
    } textures[] = {{kWhiteTexture, "white", {255, 255, 255, 255}},
                    {kBlackTexture, "black", {0, 0, 0, 255}},
                    {kGreyTexture, "grey", {128, 128, 128, 255}},
                    {kBumpTexture, "bump", {128, 128, 255, 255}}};
    for (const auto& t : textures)
        if (!FillTexture(*file.Add<Texture2D>(t.id, t.name), 4, t.rgba, false))
        {
            error = std::string("could not build the texture ") + t.name;
            return false;
        }
    // The empty name is temporary; BuildBuiltinShader sets the one from the source.
    Shader* defaultShader = file.Add<Shader>(kDefaultShader, "");
    if (!BuildBuiltinShader(*defaultShader, GetDefaultShaderSource(), error) ||
        !BuildBuiltinShader(*file.Add<Shader>(kUnlitTextureShader, ""), GetUnlitTextureShaderSource(),
                            error) ||
        !BuildBuiltinShader(*file.Add<Shader>(kUnlitColorShader, ""), GetUnlitColorShaderSource(), error))
        return false;
    Material* material = file.Add<Material>(kDefaultMaterial, "Default-Material");
    // The reference can be written because this shader was added to the same FileContents and so
    // is known to its converter.
    material->SetShader(defaultShader);
    material->SetColor("_Color", ColorRGBAf(1, 1, 1, 1));
    material->SetTextureScaleAndOffset("_MainTex", Vector2f(1, 1), Vector2f(0, 0));
    return file.Write(path, error);
}
} // namespace

// An empty `outDir` stays empty, so the files go to the current folder; "out" becomes "out/".
// `progress` is called before each file is attempted, and the first file stays on disk if the
// second fails.
bool WriteBuiltinResources(const std::string& outDir, std::string& error, void (*progress)(const char* file))
{
    const std::string base = outDir.empty() || outDir.back() == '/' ? outDir : outDir + "/";
    if (progress)
        progress(kDefaultResourcesFileName);
    if (!WriteDefaultResources(base + kDefaultResourcesFileName, error))
        return false;
    if (progress)
        progress(kExtraResourcesFileName);
    return WriteExtraResources(base + kExtraResourcesFileName, error);
}
} // namespace builtin
