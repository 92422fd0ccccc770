#pragma once
// The cameras in the order they render: those with a target texture (off-screen) first, each list
// by ascending depth, cameras of equal depth in the order they were added. Lists hold instance
// identifiers, so a camera destroyed in the middle of a pass resolves to nothing instead of a freed
// pointer. Changes made while a pass runs wait in one list, applied in the order they were asked.
#include <cstdint>

#include "Runtime/Containers/dynamic_array.h"

class Camera;
class Object;
struct RenderSurfaceBase;

class RenderManager
{
public:
    using AfterCameraCallback = void (*)(Camera& camera, void* userData);
    using RenderObjectCallback = void (*)(void* userData);

    RenderManager();
    RenderManager(const RenderManager&) = delete;
    RenderManager& operator=(const RenderManager&) = delete;

    void AddCamera(Camera* camera);
    void RemoveCamera(Camera* camera);
    void RenderOffscreenCameras();
    void RenderCameras(int displayIndex = 0, AfterCameraCallback afterEachCamera = nullptr,
                       void* userData = nullptr);
    Camera* GetCurrentCamera() const;
    void SetCurrentCamera(Camera* camera);

    // "OnRenderObject": called after all cameras, in registration order.
    void AddOnRenderObject(RenderObjectCallback callback, void* userData);
    void RemoveOnRenderObject(RenderObjectCallback callback, void* userData);
    void InvokeOnRenderObjectCallbacks();

    // The size of the screen the on-screen cameras' viewports are fractions of.
    void SetScreenSize(int width, int height);
    int GetScreenWidth() const { return m_ScreenWidth; }
    int GetScreenHeight() const { return m_ScreenHeight; }
    // Surfaces that cameras without a target texture draw into instead of the back buffer (a
    // screenshot drawn again at a larger size); null colour restores the back buffer.
    void SetScreenTarget(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    RenderSurfaceBase* GetScreenTargetColor() const { return m_ScreenColor; }
    RenderSurfaceBase* GetScreenTargetDepth() const { return m_ScreenDepth; }

    // For inspection: the listed cameras' instance identifiers, in render order.
    const dynamic_array<int32_t>& GetOffscreenCameraIDs() const { return m_Offscreen; }
    const dynamic_array<int32_t>& GetOnscreenCameraIDs() const { return m_Onscreen; }
    size_t GetPendingCount() const { return m_Pending.size(); }
    // Frees the lists' memory once no camera and no callback is left (engine clean-up); false, and
    // nothing freed, while one still is.
    bool ReleaseMemory();

private:
    struct PendingChange
    {
        int32_t cameraID;
        bool add;
    };
    struct RenderObjectEntry
    {
        RenderObjectCallback callback;
        void* userData;
    };

    void InsertCamera(Camera& camera);
    void EraseCamera(int32_t cameraID);
    void RenderList(const dynamic_array<int32_t>& list, int displayIndex, bool checkDisplay,
                    AfterCameraCallback afterEachCamera, void* userData);
    void RenderOneCamera(Camera& camera);
    void ApplyPendingChanges();

    dynamic_array<int32_t> m_Offscreen;
    dynamic_array<int32_t> m_Onscreen;
    dynamic_array<PendingChange> m_Pending;
    dynamic_array<RenderObjectEntry> m_RenderObjectCallbacks;
    int32_t m_CurrentCamera = 0;
    int m_PassDepth = 0;
    int m_ScreenWidth = 0;
    int m_ScreenHeight = 0;
    RenderSurfaceBase* m_ScreenColor = nullptr;
    RenderSurfaceBase* m_ScreenDepth = nullptr;
};

RenderManager& GetRenderManager();
