/*
 * Holds the settings record as one manager object and hands its values out through small inline
 * accessors. Start-up loads the object from the global game managers file before there is a
 * graphics device, and a load fills the fields through the templated Transfer, whose body comes
 * from the header included at the bottom. The GUID, the aspect ratios and the splash screen are
 * nested values with Transfer functions of their own, so the single record contains them too. The
 * inline setters change the object in memory and store what they are given without checking it.
 */
#pragma once
// The project's player settings (manager slot 0): identity, default resolution, colour space,
// threading, splash screen and the many flags the authoring tools write for every platform. The
// record is read as the tools wrote it; the TV player keeps the other platforms' fields and acts
// on none of them.
#include <cstdint>
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/GameManager.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Core/ZeltaStr.h"
#include "Runtime/Math/Vector2.h"
#include "Runtime/Misc/PlayerSettingsSplashScreen.h"

// The project identifier as the record stores it.
struct PlayerSettingsGUID
{
    uint32_t data[4] = {0, 0, 0, 0};

    // Differs from the C++ name, so the struct can be renamed without changing the type name given
    // to serialization.
    static const char* GetTypeString() { return "GUID"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // Each word is passed as a field of its own, so the record holds four named values and no
        // element count. Turning this into an array transfer would change the layout.
        transfer.Transfer(data[0], "data[0]");
        transfer.Transfer(data[1], "data[1]");
        transfer.Transfer(data[2], "data[2]");
        transfer.Transfer(data[3], "data[3]");
    }
};

// One flag for each named ratio and one for the rest. All start true, so settings without loaded
// data rule out no ratio.
struct AspectRatios
{
    bool m_4x3 = true;
    bool m_5x4 = true;
    bool m_16x10 = true;
    bool m_16x9 = true;
    bool m_Others = true;

    static const char* GetTypeString() { return "AspectRatios"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The keys are the ratios as text because a C++ identifier can neither start with a digit
        // nor contain a colon. They belong to the record and do not follow the member names.
        transfer.Transfer(m_4x3, "4:3");
        transfer.Transfer(m_5x4, "5:4");
        transfer.Transfer(m_16x10, "16:10");
        transfer.Transfer(m_16x9, "16:9");
        transfer.Transfer(m_Others, "Others");
        // Pads after the five flags, so that the field following this struct in the outer record
        // starts on a boundary.
        transfer.Align();
    }
};

// As a GlobalGameManager it is found by slot through the manager context. The loader checks the
// stored object with IsDerivedFrom before the slot receives it, so code that takes it from the
// slot can cast it to this class.
class PlayerSettings : public GlobalGameManager
{
    ZELTA_DECLARE_OBJECT(PlayerSettings)
public:
    using IntList = std::vector<int, stl_allocator<int, kMemSettingsId>>;
    using PPtrList = std::vector<PPtr<Object>, stl_allocator<PPtr<Object>, kMemSettingsId>>;

    // Handed to SetVersion at the start of Transfer. No field there depends on a stored version,
    // so raising this number alone converts no older data.
    static constexpr int kRecordVersion = 10;
    static constexpr int kLogTypeCount = 6;
    // Number of fixed orientations, and so the size of m_AllowedAutorotate with valid indices 0 to
    // 3.
    static constexpr int kOrientationCount = 4;
    // One past the last fixed orientation. It is a value for m_DefaultScreenOrientation only; used
    // as an index into m_AllowedAutorotate it would read beyond the array.
    static constexpr int kAutoRotation = 4;

    PlayerSettings(MemLabelId label, ObjectCreationMode mode);

    static void InitializeClass();
    static void PostInitializeClass();

    void Reset() override;
    void CheckConsistency() override;
    void AwakeFromLoad(AwakeFromLoadMode mode) override;

    // Start-up compares this with 1 to decide whether the GPU must support linear rendering; any
    // other value counts as not linear.
    int GetColorSpace() const { return m_ActiveColorSpace; }
    void SetColorSpace(int space) { m_ActiveColorSpace = space; }
    // Backed by m_MobileMTRendering, not by m_MTRendering. The two are separate fields of the
    // record, and the setter below leaves the other one as it was loaded.
    bool GetMTRenderingRuntime() const { return m_MobileMTRendering; }
    void SetMTRenderingRuntime(bool on) { m_MobileMTRendering = on; }
    bool GetSubmitAnalytics() const { return m_SubmitAnalytics; }
    void SetSubmitAnalytics(bool on) { m_SubmitAnalytics = on; }
    bool GetRunInBackground() const { return m_RunInBackground; }
    void SetRunInBackground(bool on) { m_RunInBackground = on; }
    const ZeltaStr& GetCompanyName() const { return m_CompanyName; }
    const ZeltaStr& GetProductName() const { return m_ProductName; }
    void SetProductName(const ZeltaStr& name) { m_ProductName = name; }
    const ZeltaStr& GetBundleIdentifier() const { return m_BundleIdentifier; }
    const ZeltaStr& GetBundleVersion() const { return m_BundleVersion; }
    const ZeltaStr& GetCloudProjectId() const { return m_CloudProjectId; }
    int GetDefaultScreenWidth() const { return m_DefaultScreenWidth; }
    int GetDefaultScreenHeight() const { return m_DefaultScreenHeight; }
    bool GetUse32BitDisplayBuffer() const { return m_Use32BitDisplayBuffer; }
    bool GetDisableDepthAndStencilBuffers() const { return m_DisableDepthAndStencilBuffers; }
    bool GetDefaultIsNativeResolution() const { return m_DefaultIsNativeResolution; }
    bool GetGPUSkinning() const { return m_GPUSkinning; }
    bool GetGraphicsJobs() const { return m_GraphicsJobs; }
    bool GetUIUse16BitDepthBuffer() const { return m_UIUse16BitDepthBuffer; }
    bool GetIgnoreAlphaClear() const { return m_IgnoreAlphaClear; }
    bool GetProtectGraphicsMemory() const { return m_ProtectGraphicsMemory; }
    int GetMacFullscreenMode() const { return m_MacFullscreenMode; }
    // Returned by reference, so a caller must not keep it beyond the life of the settings object,
    // nor keep iterators across a reload that refills the list.
    const PPtrList& GetPreloadedAssets() const { return m_PreloadedAssets; }
    const AspectRatios& GetSupportedAspectRatios() const { return m_SupportedAspectRatios; }
    // The non-const overload lets a caller switch a single ratio in place; there is no separate
    // setter for these flags.
    AspectRatios& GetSupportedAspectRatios() { return m_SupportedAspectRatios; }
    const IntList& GetStackTraceTypes() const { return m_StackTraceTypes; }

    // The entry of a log type (0 to 5); outside that range the getter reports and answers 0, the
    // setter reports and changes nothing.
    int GetStackTraceType(int logType) const;
    void SetStackTraceType(int logType, int stackTraceType);

    // The orientation is an index in the order of m_AllowedAutorotate: 0 is portrait and 3 is
    // landscape left. kAutoRotation names none of these entries.
    bool GetAutoRotationAllowed(int orientation) const;
    void SetAutoRotationAllowed(int orientation, bool allowed);
    int GetDefaultScreenOrientation() const { return m_DefaultScreenOrientation; }
    void SetDefaultScreenOrientation(int orientation) { m_DefaultScreenOrientation = orientation; }

    bool DoesSupportResolution(int width, int height) const;
    void InitDefaultCursors();

    const PlayerSettingsSplashScreen& GetSplashScreen() const { return m_SplashScreen; }
    bool GetShowZeltaSplashScreen() const { return m_SplashScreen.m_ShowZeltaSplashScreen; }
    // Replaces the whole splash part, logo list included. Negative aspects are raised to 0 only
    // while a record is read, so values passed in here must already be in range.
    void SetSplashScreen(const PlayerSettingsSplashScreen& splash) { m_SplashScreen = splash; }
    float GetSplashScreenOverlayOpacity() const;

    DECLARE_OBJECT_SERIALIZE()
public:
    // Defined in the header included after the class, because a template body has to be visible
    // where it is instantiated and this one needs the complete class.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void EnsurePortraitWhenNoneAllowed();

    // The fields are declared in the order of the record, which makes the two easy to compare, but
    // the format is set by Transfer alone. The initial values stand until a load overwrites them.
    PlayerSettingsGUID m_ProductGUID;
    bool m_AndroidProfiler = false;
    // Either a fixed orientation from 0 to 3 or kAutoRotation, which is the initial value.
    int m_DefaultScreenOrientation = kAutoRotation;
    int m_TargetDevice = 2;
    bool m_UseOnDemandResources = false;
    int m_AccelerometerFrequency = 60;
    ZeltaStr m_CompanyName;
    ZeltaStr m_ProductName;
    // Typed as a plain Object reference, so this header needs no texture class; Transfer names the
    // real type to the record.
    PPtr<Object> m_DefaultCursor;
    Vector2f m_CursorHotspot;
    PlayerSettingsSplashScreen m_SplashScreen;
    PPtr<Object> m_HolographicTrackingLossScreen;
    // Two independent default sizes are stored, 1024 by 768 here and 960 by 600 for the web. The
    // screen size getters of this class return the first pair.
    int m_DefaultScreenWidth = 1024;
    int m_DefaultScreenHeight = 768;
    int m_DefaultScreenWidthWeb = 960;
    int m_DefaultScreenHeightWeb = 600;
    int m_StereoRenderingPath = 0;
    int m_ActiveColorSpace = 0;
    bool m_MTRendering = true;
    bool m_MobileMTRendering = false;
    // A vector rather than a fixed array, so its length after a load is the one in the record and
    // its type does not enforce kLogTypeCount.
    IntList m_StackTraceTypes;
    int m_IosShowActivityIndicatorOnLoading = -1;
    int m_AndroidShowActivityIndicatorOnLoading = -1;
    int m_TizenShowActivityIndicatorOnLoading = -1;
    int m_IosAppInBackgroundBehavior = 0;
    int m_DisplayResolutionDialog = 1;
    bool m_IosAllowHTTPDownload = true;
    // Portrait, portrait upside down, landscape right, landscape left.
    bool m_AllowedAutorotate[kOrientationCount] = {true, true, true, true};
    bool m_UseOSAutorotation = true;
    bool m_Use32BitDisplayBuffer = true;
    bool m_DisableDepthAndStencilBuffers = false;
    bool m_DefaultIsFullScreen = true;
    bool m_DefaultIsNativeResolution = true;
    bool m_RunInBackground = false;
    bool m_CaptureSingleScreen = false;
    bool m_MuteOtherAudioSources = false;
    bool m_PrepareIOSForRecording = false;
    bool m_SubmitAnalytics = true;
    bool m_UsePlayerLog = true;
    bool m_BakeCollisionMeshes = false;
    bool m_ForceSingleInstance = false;
    bool m_ResizableWindow = false;
    // Holds the place of one flag in the middle of a packed run. Without it the flags behind it
    // would be read from the wrong bytes.
    bool m_Reserved = false;
    bool m_GPUSkinning = false;
    bool m_GraphicsJobs = false;
    bool m_XboxPIXTextureCapture = false;
    bool m_XboxEnableAvatar = false;
    bool m_XboxEnableKinect = false;
    bool m_XboxEnableKinectAutoTracking = false;
    bool m_XboxEnableFitness = false;
    bool m_VisibleInBackground = false;
    bool m_AllowFullscreenSwitch = true;
    int m_GraphicsJobMode = 0;
    // A 0 in the record is turned into 1 while reading, so users of the loaded settings never meet
    // a stored 0. The initial 2 is not affected.
    int m_MacFullscreenMode = 2;
    int m_D3D9FullscreenMode = 1;
    int m_D3D11FullscreenMode = 1;
    unsigned int m_XboxSpeechDB = 0;
    bool m_XboxEnableHeadOrientation = false;
    bool m_XboxEnableGuest = false;
    bool m_XboxEnablePIXSampling = false;
    bool m_N3DSDisableStereoscopicView = false;
    bool m_N3DSEnableSharedListOpt = true;
    bool m_N3DSEnableVSync = false;
    bool m_UIUse16BitDepthBuffer = false;
    bool m_IgnoreAlphaClear = false;
    int m_XboxOneResolution = 0;
    int m_XboxOneMonoLoggingLevel = 0;
    int m_XboxOneLoggingLevel = 1;
    int m_VideoMemoryForVertexBuffers = 0;
    int m_Psp2PowerMode = 0;
    bool m_Psp2AcquireBGM = true;
    int m_WiiUTVResolution = 0;
    int m_WiiUGamePadMSAA = 1;
    bool m_WiiUSupportsNunchuk = false;
    bool m_WiiUSupportsClassicController = false;
    bool m_WiiUSupportsBalanceBoard = false;
    bool m_WiiUSupportsMotionPlus = false;
    bool m_WiiUSupportsProController = false;
    bool m_WiiUAllowScreenCapture = true;
    int m_WiiUControllerCount = 0;
    AspectRatios m_SupportedAspectRatios;
    ZeltaStr m_BundleIdentifier;
    ZeltaStr m_BundleVersion;
    PPtrList m_PreloadedAssets;
    int m_MetroInputSource = 0;
    bool m_HolographicPauseOnTrackingLoss = true;
    bool m_XboxOneDisableKinectGpuReservation = false;
    bool m_ProtectGraphicsMemory = false;
    bool m_UseHDRDisplay = false;
    ZeltaStr m_CloudProjectId;
    ZeltaStr m_ProjectName;
    ZeltaStr m_OrganizationId;
    bool m_CloudEnabled = false;
};

PlayerSettings& GetPlayerSettings();
// The form for callers that may run without settings: the GPU check at start-up tests this for
// null and then treats the game as not linear.
PlayerSettings* GetPlayerSettingsPtr();
// The player settings' colour space, or -1 without player settings.
int GetActiveColorSpace();

#include "Runtime/Misc/PlayerSettingsTransfer.h"
