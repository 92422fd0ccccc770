// Assets go into "sharedassets0.assets" from path ID 2 (1 is its preload list), in the order the
// project lists them. All names are registered before any asset is written, so an asset may refer
// to one listed after it. Imported assets ("source") are made by their importer and then take the
// JSON "fields" over what the importer set.
#include <cstring>

#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/RTTI.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Shaders/Shader.h"
#include "Tools/Build/AssetImport.h"
#include "Tools/Build/BuildContext.h"
#include "Tools/Build/BuildSteps.h"
#include "Tools/Build/ObjectDefaults.h"

namespace
{
constexpr const char* kAssetsFile = "sharedassets0.assets";
// Texture images from this size on are streamed unless the asset says otherwise.
constexpr size_t kStreamedTextureBytes = 256 * 1024;

// `object`'s own bytes with `automatic` and then the asset's "fields" over them, as a bytes object.
bool WriteLiveObjectWithFields(BuildContext& context, BuildFile& file, Object& object, int64_t pathID,
                               const rapidjson::Value& asset, const rapidjson::Value* automatic,
                               const ZeltaStr& where)
{
    auto tree = std::make_shared<TypeTree>(kMemTypeTree);
    dynamic_array<uint8_t> bytes(kMemTools), merged(kMemTools);
    if (!SerializeObjectForFile(object, *tree, bytes))
        return context.Fail(where, "the imported object did not write itself");
    ZeltaStr error;
    if (!WriteObjectBytesFromJson(*tree, bytes.data(), bytes.size(), automatic, &context, merged, error))
        return context.Fail(where, error);
    BuildObject built;
    built.pathID = pathID;
    built.classID = object.GetType()->GetPersistentTypeID();
    built.tree = tree;
    if (asset.HasMember("fields"))
    {
        if (!WriteObjectBytesFromJson(*tree, merged.data(), merged.size(), &asset["fields"], &context,
                                      built.bytes, error))
            return context.Fail(where, error);
    }
    else
        built.bytes = std::move(merged);
    file.objects.push_back(std::move(built));
    return true;
}

// Whether the texture's image goes into the streamed resource file: "streamed" when the asset says,
// otherwise when it is large enough that reading it with the object would hold up loading.
bool WantsStreamedImage(const rapidjson::Value& asset, size_t imageBytes, const ZeltaStr& where,
                        BuildContext& context, bool& streamed)
{
    if (!asset.HasMember("streamed"))
    {
        streamed = imageBytes >= kStreamedTextureBytes;
        return true;
    }
    if (!asset["streamed"].IsBool())
        return context.Fail(where, "\"streamed\" must be true or false");
    streamed = asset["streamed"].GetBool();
    return true;
}

// Textures whose bytes the engine class cannot hold as imported: block-compressed images (a device
// format the class does not make itself) and streamed ones (the bytes moved into the file's ".resS",
// the object keeping where they are). Written as bytes objects with the image replaced; `handled`
// false leaves the texture to the ordinary path.
bool WriteTextureImage(BuildContext& context, BuildFile& file, Texture2D& texture,
                       const rapidjson::Value& asset, int64_t pathID, const ZeltaStr& where, bool& handled)
{
    ZeltaStr error;
    const int compression = GetTextureCompression(asset, error);
    const bool compressed = compression > 0 && compression != kTexFormatRGBA32;
    dynamic_array<uint8_t> image(kMemTools);
    if (compressed && !CompressTextureChain(texture, compression, image, error))
        return context.Fail(where, error);
    if (!compressed)
        image.assign(texture.GetImageData().data(),
                     texture.GetImageData().data() + texture.GetImageData().size());
    bool streamed = false;
    if (!WantsStreamedImage(asset, image.size(), where, context, streamed))
        return false;
    handled = compressed || streamed;
    if (!handled)
        return true;
    rapidjson::Document fields;
    fields.SetObject();
    auto& allocator = fields.GetAllocator();
    if (compressed)
    {
        fields.AddMember("m_TextureFormat", compression, allocator);
        fields.AddMember("m_CompleteImageSize", int(image.size()), allocator);
    }
    rapidjson::Value data(rapidjson::kArrayType);
    if (streamed)
    {
        // Each piece on the boundary the engine's resource images keep.
        dynamic_array<uint8_t>& stream = file.streamedImage;
        const size_t offset = (stream.size() + 15) & ~size_t(15);
        if (offset + image.size() > UINT32_MAX)
            return context.Fail(where, "the streamed images of '" + file.name + "' outgrow 4 GB");
        stream.resize_initialized(offset + image.size(), 0);
        std::memcpy(stream.data() + offset, image.data(), image.size());
        rapidjson::Value info(rapidjson::kObjectType);
        info.AddMember("offset", unsigned(offset), allocator);
        info.AddMember("size", unsigned(image.size()), allocator);
        const ZeltaStr path = file.name + kStreamedImageExtension;
        info.AddMember("path", rapidjson::Value(path.c_str(), allocator), allocator);
        fields.AddMember("m_StreamData", info, allocator);
    }
    else
    {
        for (uint8_t byte : image)
            data.PushBack(unsigned(byte), allocator);
    }
    fields.AddMember("image data", data, allocator);
    return WriteLiveObjectWithFields(context, file, texture, pathID, asset, &fields, where);
}

// A misspelt option would otherwise be ignored without a word: every key must be one the asset
// takes. Import options go with a "source" of the class they apply to.
bool CheckAssetKeys(BuildContext& context, const rapidjson::Value& asset, const ZeltaStr& where)
{
    const bool texture = std::strcmp(asset["class"].GetString(), "Texture2D") == 0;
    for (auto member = asset.MemberBegin(); member != asset.MemberEnd(); ++member)
    {
        const char* key = member->name.GetString();
        bool known = false;
        for (const char* allowed : {"name", "class", "source", "fields"})
            known = known || std::strcmp(key, allowed) == 0;
        bool option = false;
        for (const char* allowed : {"mipmaps", "compression", "streamed"})
            option = option || std::strcmp(key, allowed) == 0;
        if (option && (!texture || !asset.HasMember("source")))
            return context.Fail(where, ZeltaStr("\"") + key +
                                           "\" is an option of a Texture2D imported from a \"source\"");
        if (!known && !option)
            return context.Fail(where,
                                ZeltaStr("unknown key \"") + key +
                                    "\" (an asset takes \"name\", \"class\", \"source\" and \"fields\", "
                                    "a texture also \"mipmaps\", \"compression\" and \"streamed\")");
    }
    return true;
}

bool ImportAsset(BuildContext& context, BuildFile& file, const rapidjson::Value& asset, const char* className,
                 int64_t pathID, const ZeltaStr& where)
{
    ZeltaStr path;
    if (!context.ProjectPath(asset["source"].GetString(), where, path))
        return false;
    ZeltaStr error;
    Object* object = nullptr;
    if (std::strcmp(className, "Mesh") == 0)
        object = ImportMesh(path, asset, error);
    else if (std::strcmp(className, "Texture2D") == 0)
        object = ImportTexture(path, asset, error);
    else if (std::strcmp(className, "Shader") == 0)
        object = ImportShader(path, asset, error);
    else
        return context.Fail(where, ZeltaStr("class '") + className + "' cannot be imported from a file");
    if (object == nullptr)
        return context.Fail(where, error);
    static_cast<NamedObject*>(object)->SetName(asset["name"].GetString());
    if (Shader* shader = dynamic_cast<Shader*>(object);
        shader != nullptr && shader->GetParsedForm().m_Name.empty())
        shader->GetParsedForm().m_Name = asset["name"].GetString();
    if (Texture2D* texture = dynamic_cast<Texture2D*>(object))
    {
        bool handled = false;
        const bool ok = WriteTextureImage(context, file, *texture, asset, pathID, where, handled);
        if (handled || !ok)
        {
            DestroySingleObject(object);
            return ok;
        }
    }
    if (asset.HasMember("fields"))
    {
        // The imported object's own bytes are the defaults the fields go over; reading the result
        // back checks that the class accepts it.
        TypeTree tree(kMemTypeTree);
        dynamic_array<uint8_t> bytes(kMemTools), merged(kMemTools);
        bool ok = SerializeObjectForFile(*object, tree, bytes) &&
                  WriteObjectBytesFromJson(tree, bytes.data(), bytes.size(), &asset["fields"], &context,
                                           merged, error);
        if (ok && !ReadObjectFromBytes(*object, merged))
        {
            ok = false;
            error = "the fields do not make a valid object";
        }
        if (!ok)
        {
            DestroySingleObject(object);
            return context.Fail(where, error);
        }
    }
    BuildObject built;
    built.pathID = pathID;
    built.classID = object->GetType()->GetPersistentTypeID();
    built.live = object;
    file.objects.push_back(std::move(built));
    file.resourceImages = true;
    return true;
}
} // namespace

bool BuildAssets(BuildContext& context)
{
    if (!context.project.HasMember("assets"))
        return true;
    const rapidjson::Value& assets = context.project["assets"];
    if (!assets.IsArray())
        return context.Fail("\"assets\"", "must be an array");
    int64_t next = 2;
    for (const rapidjson::Value& asset : assets.GetArray())
    {
        if (!asset.IsObject() || !asset.HasMember("name") || !asset["name"].IsString() ||
            !asset.HasMember("class") || !asset["class"].IsString())
            return context.Fail("\"assets\"", "every asset needs a \"name\" and a \"class\" string");
        const ZeltaStr name = asset["name"].GetString();
        const ZeltaStr where = "asset '" + name + "'";
        if (context.assets.count(name) != 0)
            return context.Fail(where, "two assets have this name");
        const RTTI* type = RTTI::FindTypeByName(asset["class"].GetString());
        if (type == nullptr)
            return context.Fail(where, ZeltaStr("unknown class '") + asset["class"].GetString() + "'");
        if (asset.HasMember("source") && !asset["source"].IsString())
            return context.Fail(where, "\"source\" must be a path");
        if (!CheckAssetKeys(context, asset, where))
            return false;
        context.assets[name] = {kAssetsFile, next++, type};
    }
    BuildFile& file = context.GetFile(kAssetsFile);
    for (const rapidjson::Value& asset : assets.GetArray())
    {
        const ZeltaStr name = asset["name"].GetString();
        const ZeltaStr where = "asset '" + name + "'";
        const char* className = asset["class"].GetString();
        const int64_t pathID = context.assets[name].pathID;
        context.Progress("asset '%s' (%s)", name.c_str(), className);
        context.SetCurrentFile(&file);
        if (asset.HasMember("source"))
        {
            if (!ImportAsset(context, file, asset, className, pathID, where))
                return false;
            continue;
        }
        rapidjson::Document automatic;
        automatic.SetObject();
        if (context.assets[name].type->IsDerivedFrom(RTTI::FindTypeByName("NamedObject")))
            automatic.AddMember("m_Name", rapidjson::Value(name.c_str(), automatic.GetAllocator()),
                                automatic.GetAllocator());
        const rapidjson::Value* fields = asset.HasMember("fields") ? &asset["fields"] : nullptr;
        if (!context.AddObjectFromJson(file, pathID, className, fields, &automatic, where))
            return false;
    }
    return true;
}
