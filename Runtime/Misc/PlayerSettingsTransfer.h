/*
 * One template body serves both reading and writing, the transfer object deciding the direction,
 * so the two cannot drift apart. The sequence of statements is the format: base class data,
 * version, then every field, with Align calls marking where packed flags are padded. Nothing is
 * skipped by platform or version, so a field that is unused here must still be passed through to
 * keep the later ones in place. One value is corrected at the end of a read.
 */
#pragma once
// The player settings record, field by field in the order and alignment every data folder holds.
// Included by PlayerSettings.h only.

template <class TransferFunction>
void PlayerSettings::Transfer(TransferFunction& transfer)
{
    // The base class part precedes the fields of this class in the record, so this call has to
    // stay first.
    GlobalGameManager::Transfer(transfer);
    transfer.SetVersion(kRecordVersion);
    // No Align is needed before the flag that follows, since a single byte can start anywhere.
    transfer.Transfer(m_ProductGUID, "productGUID");
    transfer.Transfer(m_AndroidProfiler, "AndroidProfiler");
    // A lone flag is followed by an integer, so the gap between them is skipped here. The same
    // pattern returns wherever flags give way to wider fields.
    transfer.Align();
    transfer.Transfer(m_DefaultScreenOrientation, "defaultScreenOrientation");
    transfer.Transfer(m_TargetDevice, "targetDevice");
    transfer.Transfer(m_UseOnDemandResources, "useOnDemandResources");
    transfer.Align();
    transfer.Transfer(m_AccelerometerFrequency, "accelerometerFrequency");
    transfer.Align();
    transfer.Transfer(m_CompanyName, "companyName");
    transfer.Transfer(m_ProductName, "productName");
    // The key and the type text both describe the stored reference; the member itself is only a
    // PPtr<Object>.
    transfer.TransferWithTypeString(m_DefaultCursor, "defaultCursor", "PPtr<Texture2D>");
    transfer.Transfer(m_CursorHotspot, "cursorHotspot");
    // Called on the member directly instead of through transfer.Transfer with a key. A keyed call
    // would nest the splash fields one level deeper, as happens with m_SupportedAspectRatios
    // further down.
    m_SplashScreen.Transfer(transfer);
    transfer.TransferWithTypeString(m_HolographicTrackingLossScreen, "m_HolographicTrackingLossScreen",
                                    "PPtr<Texture2D>");
    transfer.Transfer(m_DefaultScreenWidth, "defaultScreenWidth");
    transfer.Transfer(m_DefaultScreenHeight, "defaultScreenHeight");
    transfer.Transfer(m_DefaultScreenWidthWeb, "defaultScreenWidthWeb");
    transfer.Transfer(m_DefaultScreenHeightWeb, "defaultScreenHeightWeb");
    transfer.Transfer(m_StereoRenderingPath, "m_StereoRenderingPath");
    transfer.Transfer(m_ActiveColorSpace, "m_ActiveColorSpace");
    transfer.Transfer(m_MTRendering, "m_MTRendering");
    transfer.Transfer(m_MobileMTRendering, "m_MobileMTRendering");
    // Closes the pair of threading flags before the vector, whose element count must start on a
    // boundary.
    transfer.Align();
    // The vector brings its own length, so reading replaces the list with as many entries as the
    // record has.
    transfer.Transfer(m_StackTraceTypes, "m_StackTraceTypes");
    transfer.Transfer(m_IosShowActivityIndicatorOnLoading, "iosShowActivityIndicatorOnLoading");
    transfer.Transfer(m_AndroidShowActivityIndicatorOnLoading, "androidShowActivityIndicatorOnLoading");
    transfer.Transfer(m_TizenShowActivityIndicatorOnLoading, "tizenShowActivityIndicatorOnLoading");
    transfer.Transfer(m_IosAppInBackgroundBehavior, "iosAppInBackgroundBehavior");
    transfer.Transfer(m_DisplayResolutionDialog, "displayResolutionDialog");
    // Starts a run of eight flags stored back to back up to the next Align. Inserting one in
    // between moves all that follow.
    transfer.Transfer(m_IosAllowHTTPDownload, "iosAllowHTTPDownload");
    // The array is stored as four separately named flags, which ties each index to its key.
    // Swapping two of these lines keeps the record the same size but exchanges the meaning of the
    // orientations without any error.
    transfer.Transfer(m_AllowedAutorotate[0], "allowedAutorotateToPortrait");
    transfer.Transfer(m_AllowedAutorotate[1], "allowedAutorotateToPortraitUpsideDown");
    transfer.Transfer(m_AllowedAutorotate[2], "allowedAutorotateToLandscapeRight");
    transfer.Transfer(m_AllowedAutorotate[3], "allowedAutorotateToLandscapeLeft");
    transfer.Transfer(m_UseOSAutorotation, "useOSAutorotation");
    transfer.Transfer(m_Use32BitDisplayBuffer, "use32BitDisplayBuffer");
    transfer.Transfer(m_DisableDepthAndStencilBuffers, "disableDepthAndStencilBuffers");
    transfer.Align();
    // Starts the longest packed run, twenty-one flags with a single Align after the last. A
    // missing or added flag would shift its neighbours without failing the read.
    transfer.Transfer(m_DefaultIsFullScreen, "defaultIsFullScreen");
    transfer.Transfer(m_DefaultIsNativeResolution, "defaultIsNativeResolution");
    transfer.Transfer(m_RunInBackground, "runInBackground");
    transfer.Transfer(m_CaptureSingleScreen, "captureSingleScreen");
    transfer.Transfer(m_MuteOtherAudioSources, "muteOtherAudioSources");
    // This key contains spaces, unlike those around it, and has to be kept letter for letter.
    transfer.Transfer(m_PrepareIOSForRecording, "Prepare IOS For Recording");
    transfer.Transfer(m_SubmitAnalytics, "submitAnalytics");
    transfer.Transfer(m_UsePlayerLog, "usePlayerLog");
    transfer.Transfer(m_BakeCollisionMeshes, "bakeCollisionMeshes");
    transfer.Transfer(m_ForceSingleInstance, "forceSingleInstance");
    transfer.Transfer(m_ResizableWindow, "resizableWindow");
    // The record carries a flag here that nothing reads; its key is not part of the format this player
    // relies on.
    transfer.Transfer(m_Reserved, "reservedFlag");
    // Its place depends on the reserved flag above: with that one dropped, this flag would take
    // the reserved value, graphicsJobs would take this one, and so on to the end of the run.
    transfer.Transfer(m_GPUSkinning, "gpuSkinning");
    transfer.Transfer(m_GraphicsJobs, "graphicsJobs");
    transfer.Transfer(m_XboxPIXTextureCapture, "xboxPIXTextureCapture");
    transfer.Transfer(m_XboxEnableAvatar, "xboxEnableAvatar");
    transfer.Transfer(m_XboxEnableKinect, "xboxEnableKinect");
    transfer.Transfer(m_XboxEnableKinectAutoTracking, "xboxEnableKinectAutoTracking");
    transfer.Transfer(m_XboxEnableFitness, "xboxEnableFitness");
    transfer.Transfer(m_VisibleInBackground, "visibleInBackground");
    transfer.Transfer(m_AllowFullscreenSwitch, "allowFullscreenSwitch");
    transfer.Align();
    transfer.Transfer(m_GraphicsJobMode, "graphicsJobMode");
    transfer.Transfer(m_MacFullscreenMode, "macFullscreenMode");
    transfer.Transfer(m_D3D9FullscreenMode, "d3d9FullscreenMode");
    transfer.Transfer(m_D3D11FullscreenMode, "d3d11FullscreenMode");
    transfer.Align();
    transfer.Transfer(m_XboxSpeechDB, "xboxSpeechDB");
    transfer.Transfer(m_XboxEnableHeadOrientation, "xboxEnableHeadOrientation");
    // The three Xbox flags from here are each padded separately, unlike the packed runs above.
    // Joining them under one Align would shorten the record and displace everything after them.
    transfer.Align();
    transfer.Transfer(m_XboxEnableGuest, "xboxEnableGuest");
    transfer.Align();
    transfer.Transfer(m_XboxEnablePIXSampling, "xboxEnablePIXSampling");
    transfer.Align();
    // Five flags share one padding again, although they belong to different features; their
    // grouping follows the record, not the subject.
    transfer.Transfer(m_N3DSDisableStereoscopicView, "n3dsDisableStereoscopicView");
    transfer.Transfer(m_N3DSEnableSharedListOpt, "n3dsEnableSharedListOpt");
    transfer.Transfer(m_N3DSEnableVSync, "n3dsEnableVSync");
    transfer.Transfer(m_UIUse16BitDepthBuffer, "uiUse16BitDepthBuffer");
    transfer.Transfer(m_IgnoreAlphaClear, "ignoreAlphaClear");
    transfer.Align();
    transfer.Transfer(m_XboxOneResolution, "xboxOneResolution");
    transfer.Transfer(m_XboxOneMonoLoggingLevel, "xboxOneMonoLoggingLevel");
    transfer.Transfer(m_XboxOneLoggingLevel, "xboxOneLoggingLevel");
    transfer.Transfer(m_VideoMemoryForVertexBuffers, "videoMemoryForVertexBuffers");
    transfer.Transfer(m_Psp2PowerMode, "psp2PowerMode");
    transfer.Transfer(m_Psp2AcquireBGM, "psp2AcquireBGM");
    transfer.Align();
    transfer.Transfer(m_WiiUTVResolution, "wiiUTVResolution");
    transfer.Transfer(m_WiiUGamePadMSAA, "wiiUGamePadMSAA");
    // Six flags in one run, padded before the controller count.
    transfer.Transfer(m_WiiUSupportsNunchuk, "wiiUSupportsNunchuk");
    transfer.Transfer(m_WiiUSupportsClassicController, "wiiUSupportsClassicController");
    transfer.Transfer(m_WiiUSupportsBalanceBoard, "wiiUSupportsBalanceBoard");
    transfer.Transfer(m_WiiUSupportsMotionPlus, "wiiUSupportsMotionPlus");
    transfer.Transfer(m_WiiUSupportsProController, "wiiUSupportsProController");
    transfer.Transfer(m_WiiUAllowScreenCapture, "wiiUAllowScreenCapture");
    transfer.Align();
    transfer.Transfer(m_WiiUControllerCount, "wiiUControllerCount");
    // Passed with a key, so the ratios form a node of their own. That struct aligns itself at its
    // end, which is why no Align stands between it and the string below.
    transfer.Transfer(m_SupportedAspectRatios, "m_SupportedAspectRatios");
    transfer.Transfer(m_BundleIdentifier, "bundleIdentifier");
    transfer.Transfer(m_BundleVersion, "bundleVersion");
    // Stores references, not the assets themselves; the list may be empty.
    transfer.Transfer(m_PreloadedAssets, "preloadedAssets");
    transfer.Transfer(m_MetroInputSource, "metroInputSource");
    transfer.Transfer(m_HolographicPauseOnTrackingLoss, "m_HolographicPauseOnTrackingLoss");
    transfer.Transfer(m_XboxOneDisableKinectGpuReservation, "xboxOneDisableKinectGpuReservation");
    transfer.Align();
    // This flag and the next are padded one by one, so each takes a full aligned slot.
    transfer.Transfer(m_ProtectGraphicsMemory, "protectGraphicsMemory");
    transfer.Align();
    transfer.Transfer(m_UseHDRDisplay, "useHDRDisplay");
    transfer.Align();
    // Directly after another Align the position is already on a boundary, so this one moves
    // nothing.
    transfer.Align();
    transfer.Transfer(m_CloudProjectId, "cloudProjectId");
    transfer.Transfer(m_ProjectName, "projectName");
    transfer.Transfer(m_OrganizationId, "organizationId");
    transfer.Transfer(m_CloudEnabled, "cloudEnabled");

    // Applies to reading only, so writing never alters the live settings. It has to come after the
    // field was transferred: a stored 0 becomes 1, while 1 and 2 pass unchanged.
    if (transfer.IsReading() && m_MacFullscreenMode == 0)
        m_MacFullscreenMode = 1;
}
