/*
 * Holds the project's player settings as a global manager: Reset gives the defaults,
 * CheckConsistency brings loaded values into range, and AwakeFromLoad hands the cursor and the
 * stack-trace kinds to the systems that use them. Accessors that take an index from outside check
 * it first, because the orientation and log-type tables are indexed directly. The free functions
 * at the end find the one instance through the manager context.
 */
#include "Runtime/Misc/PlayerSettings.h"

#include <algorithm>
#include <cmath>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ManagerContextGetters.h"
#include "Runtime/BaseClasses/ObjectCreation.h"
#include "Runtime/BaseClasses/TypeRecords.h"
#include "Runtime/Logging/LogAssert.h"
#include "Runtime/Logging/StackTraceLogType.h"
#include "Runtime/Misc/DefaultCursor.h"
#include "Runtime/Serialize/ObjectSerializeRedirect.h"
#include "Runtime/Serialize/SafeBinaryReadRenames.h"
#include "Runtime/Utilities/StringFormat.h"

ZELTA_DEFINE_OBJECT(PlayerSettings, PlayerSettings)
IMPLEMENT_OBJECT_SERIALIZE(PlayerSettings)

namespace
{
// Within this of an aspect ratio, a resolution counts as having it.
constexpr float kAspectTolerance = 0.05f;

// Reports the bad index itself, so callers just return.
bool IsLogType(int logType)
{
    if (logType >= 0 && logType < PlayerSettings::kLogTypeCount)
        return true;
    ErrorString(Format("Log type %d is out of range (0 to %d).", logType, PlayerSettings::kLogTypeCount - 1));
    return false;
}

// Silent, unlike IsLogType: loading skips an unknown kind quietly, while the setter reports it
// with its own message.
bool IsStackTraceType(int type)
{
    return type >= kStackTraceLogNone && type <= kStackTraceLogFull;
}
} // namespace

void PlayerSettingsSplashScreen::Reset()
{
    *this = PlayerSettingsSplashScreen();
    // Set after the whole-object assignment above, which would overwrite them. The colour is given
    // as bytes over 255: 34, 44, 54, fully opaque.
    m_SplashScreenBackgroundColor = ColorRGBAf(34.0f / 255.0f, 44.0f / 255.0f, 54.0f / 255.0f, 1.0f);
    m_SplashScreenBackgroundLandscapeUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    m_SplashScreenBackgroundPortraitUvs = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
}

PlayerSettings::PlayerSettings(MemLabelId label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

// Each line pairs an older key with the present one, so that a record holding
// "iPhoneBundleVersion" fills "bundleVersion". The pairs have to be registered before such a
// record is read.
void PlayerSettings::InitializeClass()
{
    // Keys the authoring tools used in earlier versions of the record.
    RegisterAllowNameConversion("PlayerSettings", "defaultWebScreenWidth", "defaultScreenWidthWeb");
    RegisterAllowNameConversion("PlayerSettings", "defaultWebScreenHeight", "defaultScreenHeightWeb");
    RegisterAllowNameConversion("PlayerSettings", "iPhoneBundleIdentifier", "bundleIdentifier");
    RegisterAllowNameConversion("PlayerSettings", "iPhoneBundleVersion", "bundleVersion");
    RegisterAllowNameConversion("PlayerSettings", "enableHWStatistics", "submitAnalytics");
    RegisterAllowNameConversion("PlayerSettings", "singlePassStereoRendering", "m_StereoRenderingPath");
    RegisterAllowNameConversion("PlayerSettings", "Override IPod Music", "muteOtherAudioSources");
}

void PlayerSettings::PostInitializeClass()
{
    // The settings may not exist at this point; the cursor is then set when they are loaded and
    // AwakeFromLoad runs.
    if (PlayerSettings* settings = GetPlayerSettingsPtr())
        settings->InitDefaultCursors();
}

void PlayerSettings::Reset()
{
    GlobalGameManager::Reset();
    m_ProductGUID = PlayerSettingsGUID();
    m_AndroidProfiler = false;
    m_DefaultScreenOrientation = kAutoRotation;
    m_TargetDevice = 2;
    m_UseOnDemandResources = false;
    m_AccelerometerFrequency = 60;
    m_DefaultCursor = PPtr<Object>();
    m_CursorHotspot = Vector2f(0.0f, 0.0f);
    // Goes through the struct's own Reset, since a default-constructed splash screen would lack
    // the background colour and rectangles set there.
    m_SplashScreen.Reset();
    m_HolographicTrackingLossScreen = PPtr<Object>();
    m_DefaultScreenWidth = 1024;
    m_DefaultScreenHeight = 768;
    m_DefaultScreenWidthWeb = 960;
    m_DefaultScreenHeightWeb = 600;
    m_StereoRenderingPath = 0;
    m_ActiveColorSpace = 0;
    m_MTRendering = true;
    m_MobileMTRendering = false;
    // One entry per log type, the size that the getter and setter expect; assign also drops
    // whatever the table held before.
    m_StackTraceTypes.assign(kLogTypeCount, kStackTraceLogScriptOnly);
    m_IosShowActivityIndicatorOnLoading = -1;
    m_AndroidShowActivityIndicatorOnLoading = -1;
    m_TizenShowActivityIndicatorOnLoading = -1;
    m_IosAppInBackgroundBehavior = 0;
    m_DisplayResolutionDialog = 1;
    m_IosAllowHTTPDownload = true;
    // Goes with kAutoRotation above: auto-rotation needs at least one allowed orientation, and
    // here it starts with all of them.
    std::fill(std::begin(m_AllowedAutorotate), std::end(m_AllowedAutorotate), true);
    m_UseOSAutorotation = true;
    m_Use32BitDisplayBuffer = true;
    m_DisableDepthAndStencilBuffers = false;
    m_DefaultIsFullScreen = true;
    m_DefaultIsNativeResolution = true;
    m_RunInBackground = false;
    m_CaptureSingleScreen = false;
    m_MuteOtherAudioSources = false;
    m_PrepareIOSForRecording = false;
    m_SubmitAnalytics = true;
    m_UsePlayerLog = true;
    m_BakeCollisionMeshes = false;
    m_ForceSingleInstance = false;
    m_ResizableWindow = false;
    m_Reserved = false;
    m_GPUSkinning = false;
    m_GraphicsJobs = false;
    m_XboxPIXTextureCapture = false;
    m_XboxEnableAvatar = false;
    m_XboxEnableKinect = false;
    m_XboxEnableKinectAutoTracking = false;
    m_XboxEnableFitness = false;
    m_VisibleInBackground = false;
    m_AllowFullscreenSwitch = true;
    m_GraphicsJobMode = 0;
    m_MacFullscreenMode = 2;
    m_D3D9FullscreenMode = 1;
    m_D3D11FullscreenMode = 1;
    m_XboxSpeechDB = 0;
    m_XboxEnableHeadOrientation = false;
    m_XboxEnableGuest = false;
    m_XboxEnablePIXSampling = false;
    m_N3DSDisableStereoscopicView = false;
    m_N3DSEnableSharedListOpt = true;
    m_N3DSEnableVSync = false;
    m_UIUse16BitDepthBuffer = false;
    m_IgnoreAlphaClear = false;
    m_XboxOneResolution = 0;
    m_XboxOneMonoLoggingLevel = 0;
    m_XboxOneLoggingLevel = 1;
    m_VideoMemoryForVertexBuffers = 0;
    m_Psp2PowerMode = 0;
    m_Psp2AcquireBGM = true;
    m_WiiUTVResolution = 0;
    m_WiiUGamePadMSAA = 1;
    m_WiiUSupportsNunchuk = false;
    m_WiiUSupportsClassicController = false;
    m_WiiUSupportsBalanceBoard = false;
    m_WiiUSupportsMotionPlus = false;
    m_WiiUSupportsProController = false;
    m_WiiUAllowScreenCapture = true;
    m_WiiUControllerCount = 0;
    m_SupportedAspectRatios = AspectRatios();
    m_BundleIdentifier = "com.Company.ProductName";
    m_BundleVersion = "1.0";
    m_PreloadedAssets.clear();
    m_MetroInputSource = 0;
    m_HolographicPauseOnTrackingLoss = true;
    m_XboxOneDisableKinectGpuReservation = false;
    m_ProtectGraphicsMemory = false;
    m_UseHDRDisplay = false;
    m_CloudEnabled = false;
    m_CompanyName.clear();
    m_ProductName.clear();
    m_CloudProjectId.clear();
    m_ProjectName.clear();
    m_OrganizationId.clear();
}

void PlayerSettings::CheckConsistency()
{
    GlobalGameManager::CheckConsistency();
    // A stored 7 becomes 1 and a stored -2 becomes 0. This also keeps -1 free for
    // GetActiveColorSpace to mean that there are no settings.
    m_ActiveColorSpace = std::clamp(m_ActiveColorSpace, 0, 1);
    // Entries already present keep their values: a table of four gains two script-only entries,
    // and one of eight loses its last two.
    m_StackTraceTypes.resize(kLogTypeCount, kStackTraceLogScriptOnly);
}

void PlayerSettings::AwakeFromLoad(AwakeFromLoadMode mode)
{
    GlobalGameManager::AwakeFromLoad(mode);
    // A single object loaded through a reference wakes without the consistency pass of a whole file;
    // the checks are cheap and idempotent, and indices below rely on them.
    CheckConsistency();
    // Other modes leave the cursor as it is.
    if (mode == kAwakeLoadedFromFile || mode == kAwakeLoadedOnThread)
        InitDefaultCursors();
    for (int logType = 0; logType < kLogTypeCount && logType < int(m_StackTraceTypes.size()); ++logType)
    {
        // A value from the data that names no kind is not handed on.
        if (IsStackTraceType(m_StackTraceTypes[logType]))
            SetStackTraceLogType(LogType(logType), StackTraceLogType(m_StackTraceTypes[logType]));
    }
}

// An index out of range logs an error and yields kStackTraceLogNone, which is also a valid
// setting, so the result alone does not tell the two apart.
int PlayerSettings::GetStackTraceType(int logType) const
{
    if (!IsLogType(logType) || logType >= int(m_StackTraceTypes.size()))
        return kStackTraceLogNone;
    return m_StackTraceTypes[logType];
}

void PlayerSettings::SetStackTraceType(int logType, int stackTraceType)
{
    // Scripts pass any integer: only the six log types index the table.
    if (!IsLogType(logType))
        return;
    // Both arguments are checked before anything is written, so a refused call leaves the table
    // and the log system as they were.
    if (!IsStackTraceType(stackTraceType))
    {
        ErrorString(Format("Stack trace type %d is out of range (0 to 2).", stackTraceType));
        return;
    }
    // The index is valid but the table may still be short if neither Reset nor CheckConsistency
    // has run; the write below would then land past its end.
    if (logType >= int(m_StackTraceTypes.size()))
        m_StackTraceTypes.resize(kLogTypeCount, kStackTraceLogScriptOnly);
    m_StackTraceTypes[logType] = stackTraceType;
    // The log system keeps its own setting, so it is told along with the table; changing the table
    // alone would not affect logging.
    SetStackTraceLogType(LogType(logType), StackTraceLogType(stackTraceType));
}

bool PlayerSettings::GetAutoRotationAllowed(int orientation) const
{
    if (orientation < 0 || orientation >= kOrientationCount)
    {
        ErrorString("orientation out of range");
        return false;
    }
    return m_AllowedAutorotate[orientation];
}

// An index out of range changes no flag, yet the check for at least one allowed orientation still
// runs.
void PlayerSettings::SetAutoRotationAllowed(int orientation, bool allowed)
{
    if (orientation < 0 || orientation >= kOrientationCount)
        ErrorString("orientation out of range, ignoring");
    else
        m_AllowedAutorotate[orientation] = allowed;
    EnsurePortraitWhenNoneAllowed();
}

// Keeps auto-rotation from having nowhere to turn; with a fixed default orientation all flags may
// be off. It runs after each single change, so order matters: with portrait alone allowed, turning
// it off before allowing another orientation logs the error and puts portrait back on. Allow the
// new one first.
void PlayerSettings::EnsurePortraitWhenNoneAllowed()
{
    if (m_DefaultScreenOrientation != kAutoRotation)
        return;
    if (std::none_of(std::begin(m_AllowedAutorotate), std::end(m_AllowedAutorotate),
                     [](bool on) { return on; }))
    {
        ErrorString("all orientations are disabled for auto-rotation. Enabling Portrait");
        m_AllowedAutorotate[0] = true;
    }
}

// Compares width over height with four known ratios. 1920x1080 is 1.778 and falls under 16:9;
// 2560x1080 is 2.37, matches none and is decided by m_Others.
bool PlayerSettings::DoesSupportResolution(int width, int height) const
{
    // Avoids the division by a zero height; a zero size counts as an unlisted ratio.
    if (width == 0 || height == 0)
        return m_SupportedAspectRatios.m_Others;
    const float ratio = float(width) / float(height);
    const float ratios[] = {4.0f / 3.0f, 5.0f / 4.0f, 16.0f / 10.0f, 16.0f / 9.0f};
    // Same order as ratios above: the loop pairs the two arrays by index, so a new ratio needs an
    // entry in both and a higher loop bound.
    const bool flags[] = {m_SupportedAspectRatios.m_4x3, m_SupportedAspectRatios.m_5x4,
                          m_SupportedAspectRatios.m_16x10, m_SupportedAspectRatios.m_16x9};
    bool matched = false;
    for (int i = 0; i < 4; ++i)
    {
        // The ranges of 4:3 and 5:4 overlap between about 1.283 and 1.3. A size of 1290x1000
        // matches both, so the loop goes on after a match whose flag is off, and either flag is
        // enough.
        if (std::fabs(ratio - ratios[i]) < kAspectTolerance)
        {
            if (flags[i])
                return true;
            matched = true;
        }
    }
    // A known ratio that is switched off stays refused: with m_16x9 off, 1920x1080 gives false
    // even when m_Others is on.
    return matched ? false : m_SupportedAspectRatios.m_Others;
}

// The image and its hotspot are passed together. Both PostInitializeClass and AwakeFromLoad come
// here, so whichever runs once the settings exist installs the cursor.
void PlayerSettings::InitDefaultCursors()
{
    InitializeDefaultCursor(m_DefaultCursor, m_CursorHotspot);
}

// A negative stored opacity reads as 0; there is no upper limit here, and the stored value is not
// changed.
float PlayerSettings::GetSplashScreenOverlayOpacity() const
{
    return std::max(m_SplashScreen.m_SplashScreenOverlayOpacity, 0.0f);
}

// Null while the context holds no settings, so callers that can run early or late must test the
// result.
PlayerSettings* GetPlayerSettingsPtr()
{
    return GetManagerOfTypeFromContext<PlayerSettings>(ManagerContext::kPlayerSettings);
}

// Creates the manager when the context has none, for callers that need a reference; use the
// pointer form to ask without creating.
PlayerSettings& GetPlayerSettings()
{
    return GetOrCreateManagerInContext<PlayerSettings>(ManagerContext::kPlayerSettings);
}

// -1 when there are no settings; otherwise 0 or 1 once CheckConsistency has run.
int GetActiveColorSpace()
{
    const PlayerSettings* settings = GetPlayerSettingsPtr();
    return settings != nullptr ? settings->GetColorSpace() : -1;
}
