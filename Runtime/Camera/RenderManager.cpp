#include "Runtime/Camera/RenderManager.h"

#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Renderers/RendererScene.h"

namespace
{
Camera* ResolveCamera(int32_t id)
{
    return dynamic_instanceID_cast<Camera>(id);
}
} // namespace

RenderManager::RenderManager()
    : m_Offscreen(kMemCamera), m_Onscreen(kMemCamera), m_Pending(kMemCamera),
      m_RenderObjectCallbacks(kMemCamera)
{
}

void RenderManager::AddCamera(Camera* camera)
{
    if (camera == nullptr)
        return;
    if (m_PassDepth > 0)
    {
        m_Pending.push_back({camera->GetInstanceID(), true});
        return;
    }
    InsertCamera(*camera);
}

void RenderManager::RemoveCamera(Camera* camera)
{
    if (camera == nullptr)
        return;
    const int32_t id = camera->GetInstanceID();
    if (m_PassDepth > 0)
    {
        // Still listed until the pass ends: the current camera is chosen again then.
        m_Pending.push_back({id, false});
        return;
    }
    EraseCamera(id);
    if (m_CurrentCamera == id)
        m_CurrentCamera = m_Onscreen.empty() ? 0 : m_Onscreen[0];
}

void RenderManager::InsertCamera(Camera& camera)
{
    const int32_t id = camera.GetInstanceID();
    EraseCamera(id); // a camera is listed once, where its depth puts it now
    dynamic_array<int32_t>& list = camera.GetTargetTexture().IsNull() ? m_Onscreen : m_Offscreen;
    size_t at = list.size();
    for (size_t i = 0; i < list.size(); ++i)
    {
        const Camera* other = ResolveCamera(list[i]);
        if (other != nullptr && other->GetDepth() > camera.GetDepth())
        {
            at = i;
            break;
        }
    }
    list.insert(list.begin() + at, id);
}

void RenderManager::EraseCamera(int32_t cameraID)
{
    for (dynamic_array<int32_t>* list : {&m_Onscreen, &m_Offscreen})
        for (size_t i = 0; i < list->size(); ++i)
            if ((*list)[i] == cameraID)
            {
                list->erase(list->begin() + i);
                break;
            }
}

void RenderManager::ApplyPendingChanges()
{
    // In the order asked: a camera added and then destroyed during one pass ends up not listed.
    dynamic_array<PendingChange> pending(kMemCamera);
    pending.swap(m_Pending);
    for (const PendingChange& change : pending)
    {
        if (!change.add)
        {
            EraseCamera(change.cameraID);
            continue;
        }
        Camera* camera = ResolveCamera(change.cameraID);
        if (camera != nullptr)
            InsertCamera(*camera);
    }
    // A current camera removed during the pass (the first on-screen one included) hands over to the
    // first camera still listed.
    bool listed = false;
    for (const dynamic_array<int32_t>* list : {&m_Onscreen, &m_Offscreen})
        for (int32_t id : *list)
            listed |= id == m_CurrentCamera;
    if (!listed || ResolveCamera(m_CurrentCamera) == nullptr)
        m_CurrentCamera = m_Onscreen.empty() ? 0 : m_Onscreen[0];
}

void RenderManager::SetScreenTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    m_ScreenColor = color;
    m_ScreenDepth = color != nullptr ? depth : nullptr;
}

Camera* RenderManager::GetCurrentCamera() const
{
    return ResolveCamera(m_CurrentCamera);
}

void RenderManager::SetCurrentCamera(Camera* camera)
{
    m_CurrentCamera = camera != nullptr ? camera->GetInstanceID() : 0;
}

void RenderManager::RenderOffscreenCameras()
{
    RenderList(m_Offscreen, 0, false, nullptr, nullptr);
    // Reflection probes are updated here once they exist.
}

void RenderManager::RenderCameras(int displayIndex, AfterCameraCallback afterEachCamera, void* userData)
{
    RenderList(m_Onscreen, displayIndex, true, afterEachCamera, userData);
}

void RenderManager::RenderList(const dynamic_array<int32_t>& list, int displayIndex, bool checkDisplay,
                               AfterCameraCallback afterEachCamera, void* userData)
{
    ++m_PassDepth;
    // The list is not changed while the pass runs: changes wait in m_Pending.
    for (size_t i = 0; i < list.size(); ++i)
    {
        Camera* camera = ResolveCamera(list[i]);
        if (camera == nullptr || (checkDisplay && camera->GetTargetDisplay() != displayIndex))
            continue;
        RendererScene& scene = GetRendererScene();
        scene.BeginCameraRender();
        m_CurrentCamera = camera->GetInstanceID();
        RenderOneCamera(*camera);
        scene.EndCameraRender();
        // The camera may have been destroyed by its callbacks.
        if (afterEachCamera != nullptr)
            if (Camera* survivor = ResolveCamera(list[i]))
                afterEachCamera(*survivor, userData);
    }
    if (--m_PassDepth == 0)
        ApplyPendingChanges();
}

void RenderManager::RenderOneCamera(Camera& camera)
{
    // Stereo is never rendered: there is no VR device on this platform.
    const int32_t id = camera.GetInstanceID();
    CullResults results;
    if (camera.GetEnabled())
        camera.Cull(results);
    // OnPreCull may have disabled or destroyed the camera: it is then culled but not rendered.
    Camera* survivor = ResolveCamera(id);
    if (survivor != nullptr && survivor->GetEnabled() && survivor->IsAddedToManager())
        survivor->Render(results);
}

void RenderManager::AddOnRenderObject(RenderObjectCallback callback, void* userData)
{
    m_RenderObjectCallbacks.push_back({callback, userData});
}

void RenderManager::RemoveOnRenderObject(RenderObjectCallback callback, void* userData)
{
    for (size_t i = 0; i < m_RenderObjectCallbacks.size(); ++i)
        if (m_RenderObjectCallbacks[i].callback == callback &&
            m_RenderObjectCallbacks[i].userData == userData)
        {
            m_RenderObjectCallbacks.erase(m_RenderObjectCallbacks.begin() + i);
            return;
        }
}

void RenderManager::InvokeOnRenderObjectCallbacks()
{
    // A copy: a callback may unregister itself or another.
    dynamic_array<RenderObjectEntry> callbacks(m_RenderObjectCallbacks);
    for (const RenderObjectEntry& entry : callbacks)
        entry.callback(entry.userData);
}

void RenderManager::SetScreenSize(int width, int height)
{
    m_ScreenWidth = width;
    m_ScreenHeight = height;
}

bool RenderManager::ReleaseMemory()
{
    if (m_PassDepth == 0)
        ApplyPendingChanges();
    if (!m_Offscreen.empty() || !m_Onscreen.empty() || !m_Pending.empty() || !m_RenderObjectCallbacks.empty())
        return false;
    m_Offscreen.clear_dealloc();
    m_Onscreen.clear_dealloc();
    m_Pending.clear_dealloc();
    m_RenderObjectCallbacks.clear_dealloc();
    return true;
}

RenderManager& GetRenderManager()
{
    static RenderManager s_Manager;
    return s_Manager;
}
