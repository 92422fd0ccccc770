/*
 * Makes the engine's classes known to the type manager. ClassCode is a compile-time map from class
 * identifier to C++ class: the general template stands for a class without code, and the rows
 * below name the classes that have it. RegisterAllClasses passes that template to
 * RegisterClassTable after Object and the built-in types have been dealt with.
 * InitializeEngineNoGraphics calls it before TypeManager::InitializeAllTypes, so a class has to be
 * in place by then.
 */
#include "Runtime/Registration/RegisterAllClasses.h"

#include <cstdint>

#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/Object.h"
#include "Runtime/BaseClasses/TypeInfoManager.h"

// The classes whose code is in this build, each with its header.
#include "Runtime/BaseClasses/Behaviour.h"
#include "Runtime/BaseClasses/Component.h"
#include "Runtime/BaseClasses/DelayedCallManager.h"
#include "Runtime/BaseClasses/EditorExtension.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/NamedObject.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Graphics/Cubemap.h"
#include "Runtime/Graphics/Mesh/Mesh.h"
#include "Runtime/Graphics/RenderTexture.h"
#include "Runtime/Graphics/Texture.h"
#include "Runtime/Graphics/Texture2D.h"
#include "Runtime/Graphics/Texture2DArray.h"
#include "Runtime/Graphics/Texture3D.h"
#include "Runtime/Graphics/Transform.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GraphicsSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/ResourceManager.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/VudoRuvoviroz.h"
#include "Runtime/Renderers/MeshFilter.h"
#include "Runtime/Renderers/MeshRenderer.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Scripting/TextAsset.h"
#include "Runtime/Shaders/Material.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderVariantCollection.h"

namespace
{
// The default for an identifier that has no row below. A forgotten row is therefore no compile
// error: the class is just treated as one without code. The rows must stay above
// RegisterAllClasses, because C++ wants a specialization declared before the first use that would
// instantiate it. A new class needs its header among the includes and a row here; the two names in
// a row can differ, as with Component and Zelta::Component.
template <int32_t ID>
struct ClassCode : NoClassCode
{
};

// One row per class with code: the class table's name for it, then the C++ class.
ZELTA_CLASS_WITH_CODE(Object, Object)
ZELTA_CLASS_WITH_CODE(EditorExtension, EditorExtension)
ZELTA_CLASS_WITH_CODE(NamedObject, NamedObject)
ZELTA_CLASS_WITH_CODE(GameManager, GameManager)
ZELTA_CLASS_WITH_CODE(GlobalGameManager, GlobalGameManager)
ZELTA_CLASS_WITH_CODE(LevelGameManager, LevelGameManager)
ZELTA_CLASS_WITH_CODE(TagManager, TagManager)
ZELTA_CLASS_WITH_CODE(DelayedCallManager, DelayedCallManager)
ZELTA_CLASS_WITH_CODE(GameObject, GameObject)
ZELTA_CLASS_WITH_CODE(Component, Zelta::Component)
ZELTA_CLASS_WITH_CODE(Behaviour, Behaviour)
ZELTA_CLASS_WITH_CODE(Transform, Transform)
ZELTA_CLASS_WITH_CODE(Mesh, Mesh)
ZELTA_CLASS_WITH_CODE(Camera, Camera)
ZELTA_CLASS_WITH_CODE(Renderer, Renderer)
ZELTA_CLASS_WITH_CODE(MeshRenderer, MeshRenderer)
ZELTA_CLASS_WITH_CODE(MeshFilter, MeshFilter)
ZELTA_CLASS_WITH_CODE(Texture, Texture)
ZELTA_CLASS_WITH_CODE(Texture2D, Texture2D)
ZELTA_CLASS_WITH_CODE(Cubemap, Cubemap)
ZELTA_CLASS_WITH_CODE(Texture3D, Texture3D)
ZELTA_CLASS_WITH_CODE(Texture2DArray, Texture2DArray)
ZELTA_CLASS_WITH_CODE(RenderTexture, RenderTexture)
ZELTA_CLASS_WITH_CODE(Shader, Shader)
ZELTA_CLASS_WITH_CODE(Material, Material)
ZELTA_CLASS_WITH_CODE(ShaderVariantCollection, ShaderVariantCollection)
ZELTA_CLASS_WITH_CODE(ResourceManager, ResourceManager)
ZELTA_CLASS_WITH_CODE(TimeManager, TimeManager)
ZELTA_CLASS_WITH_CODE(PlayerSettings, PlayerSettings)
ZELTA_CLASS_WITH_CODE(BuildSettings, BuildSettings)
ZELTA_CLASS_WITH_CODE(QualitySettings, QualitySettings)
ZELTA_CLASS_WITH_CODE(GraphicsSettings, GraphicsSettings)
ZELTA_CLASS_WITH_CODE(RuntimeInitializeOnLoadManager, RuntimeInitializeOnLoadManager)
ZELTA_CLASS_WITH_CODE(InputManager, InputManager)
ZELTA_CLASS_WITH_CODE(TextAsset, TextAsset)
ZELTA_CLASS_WITH_CODE(MonoScript, MonoScript)
ZELTA_CLASS_WITH_CODE(MonoManager, MonoManager)
ZELTA_CLASS_WITH_CODE(PreloadData, PreloadData)
ZELTA_CLASS_WITH_CODE(VudoRuvoviroz, VudoRuvoviroz)
} // namespace

// Fills the type manager in a fixed order: the root class, the built-in types, then the class
// table. It reports no result; the start-up code learns of trouble from InitializeAllTypes, which
// runs next.
void RegisterAllClasses()
{
    TypeManager& manager = TypeManager::Get();
    // Object is the root of the class hierarchy and comes first. The lookup skips this step if its
    // type is already known, so it is not initialized a second time from here.
    if (manager.ClassIDToTypeInfo(kClassObject) == nullptr)
        Object::StaticInitialize();
    RegisterBuiltinTypes(manager);
    // The template itself is the argument, not an instance, so the table code can look up
    // ClassCode for each identifier it handles.
    RegisterClassTable<ClassCode>(manager);
}
