/*
 * Carries the values and logo list of the start-up splash and moves them to or from a record. The
 * player settings call the splash Transfer directly on their member, so its fields sit in the
 * middle of that record, between the cursor hotspot and the holographic image, while the logos
 * travel as elements of a vector. After a read the two background aspects are brought into range;
 * the other values are kept as stored.
 */
#pragma once
// The start-up splash part of the player settings, stored inline in their record.
#include <vector>

#include "Runtime/Allocator/STLAllocator.h"
#include "Runtime/BaseClasses/PPtr.h"
#include "Runtime/Math/ColorRGBAf.h"
#include "Runtime/Math/Rect.h"

// One entry of the logo list, pairing an image with its own duration.
struct SplashScreenLogo
{
    PPtr<Object> m_Logo; // a sprite
    float m_Duration = 2.0f;

    static const char* GetTypeString() { return "SplashScreenLogo"; }

    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        // The member is an untyped reference, so the type the record expects is given here as
        // text. Changing the string changes the described format, not what the member can hold.
        transfer.TransferWithTypeString(m_Logo, "logo", "PPtr<Sprite>");
        transfer.Transfer(m_Duration, "duration");
        // Runs for each logo, so every element ends on a boundary and the next one starts there.
        transfer.Align();
    }
};

struct PlayerSettingsSplashScreen
{
    using Logos = std::vector<SplashScreenLogo, stl_allocator<SplashScreenLogo, kMemSettingsId>>;

    ColorRGBAf m_SplashScreenBackgroundColor;
    // PlayerSettings passes this on through GetShowZeltaSplashScreen; the logo flag below is
    // stored separately and can differ from it.
    bool m_ShowZeltaSplashScreen = true;
    bool m_ShowZeltaSplashLogo = true;
    float m_SplashScreenOverlayOpacity = 1.0f;
    int m_SplashScreenAnimation = 1;
    int m_SplashScreenLogoStyle = 1;
    int m_SplashScreenDrawMode = 0;
    float m_SplashScreenBackgroundAnimationZoom = 1.0f;
    float m_SplashScreenLogoAnimationZoom = 1.0f;
    float m_SplashScreenBackgroundLandscapeAspect = 1.0f;
    float m_SplashScreenBackgroundPortraitAspect = 1.0f;
    Rectf m_SplashScreenBackgroundLandscapeUvs;
    Rectf m_SplashScreenBackgroundPortraitUvs;
    // Kept in the order of the record. An empty list is valid and simply stores no elements.
    Logos m_SplashScreenLogos;
    PPtr<Object> m_SplashScreenBackgroundLandscape;
    PPtr<Object> m_SplashScreenBackgroundPortrait;
    PPtr<Object> m_VirtualRealitySplashScreen;

    void Reset();

    // The fields in place, as the player settings record holds them (no node of their own).
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_SplashScreenBackgroundColor, "m_SplashScreenBackgroundColor");
        transfer.Transfer(m_ShowZeltaSplashScreen, "m_ShowZeltaSplashScreen");
        transfer.Transfer(m_ShowZeltaSplashLogo, "m_ShowZeltaSplashLogo");
        // Two flags come before a float here. Without the padding the opacity and everything after
        // it would be read from shifted bytes.
        transfer.Align();
        transfer.Transfer(m_SplashScreenOverlayOpacity, "m_SplashScreenOverlayOpacity");
        transfer.Transfer(m_SplashScreenAnimation, "m_SplashScreenAnimation");
        transfer.Transfer(m_SplashScreenLogoStyle, "m_SplashScreenLogoStyle");
        transfer.Transfer(m_SplashScreenDrawMode, "m_SplashScreenDrawMode");
        transfer.Align();
        transfer.Transfer(m_SplashScreenBackgroundAnimationZoom, "m_SplashScreenBackgroundAnimationZoom");
        transfer.Transfer(m_SplashScreenLogoAnimationZoom, "m_SplashScreenLogoAnimationZoom");
        transfer.Transfer(m_SplashScreenBackgroundLandscapeAspect, "m_SplashScreenBackgroundLandscapeAspect");
        transfer.Transfer(m_SplashScreenBackgroundPortraitAspect, "m_SplashScreenBackgroundPortraitAspect");
        transfer.Transfer(m_SplashScreenBackgroundLandscapeUvs, "m_SplashScreenBackgroundLandscapeUvs");
        transfer.Transfer(m_SplashScreenBackgroundPortraitUvs, "m_SplashScreenBackgroundPortraitUvs");
        transfer.Transfer(m_SplashScreenLogos, "m_SplashScreenLogos");
        // The three images are declared as textures, unlike the logos, which are sprites, although
        // all of these members have the same C++ type.
        transfer.TransferWithTypeString(m_SplashScreenBackgroundLandscape,
                                        "m_SplashScreenBackgroundLandscape", "PPtr<Texture2D>");
        transfer.TransferWithTypeString(m_SplashScreenBackgroundPortrait, "m_SplashScreenBackgroundPortrait",
                                        "PPtr<Texture2D>");
        transfer.TransferWithTypeString(m_VirtualRealitySplashScreen, "m_VirtualRealitySplashScreen",
                                        "PPtr<Texture2D>");
        // Limited to reading, so that writing a record never changes the object being written. A
        // stored -1.5 becomes 0 and a stored 1.5 stays as it is.
        if (transfer.IsReading())
        {
            // A negative aspect would flip the background.
            if (m_SplashScreenBackgroundLandscapeAspect < 0.0f)
                m_SplashScreenBackgroundLandscapeAspect = 0.0f;
            // Tested apart from the landscape value, so one bad aspect does not disturb the other.
            if (m_SplashScreenBackgroundPortraitAspect < 0.0f)
                m_SplashScreenBackgroundPortraitAspect = 0.0f;
        }
    }
};
