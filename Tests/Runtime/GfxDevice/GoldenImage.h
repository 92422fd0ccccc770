#pragma once
// Comparison of a rendered image with a golden PNG (by default under Tests/Runtime/GfxDevice/Golden), within
// a per-channel tolerance. On a mismatch a difference image is written beside the temporary folder's
// "zelta-golden-diff". With ZELTA_REGENERATE_GOLDEN=1 (set by regenerate-golden.sh, never by the test
// run) the image is stored as the new golden instead.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Runtime/Misc/CaptureScreenshot.h"
#include "Runtime/Misc/SplashScreenImage.h"

// `folder` holds the golden PNGs, relative to the repository root.
inline ::testing::AssertionResult MatchesGoldenIn(const std::string& folder, const std::string& name,
                                                  const std::vector<uint8_t>& rgbaBottomUp, int width,
                                                  int height, int tolerance)
{
    const std::string golden = folder + "/" + name + ".png";
    const char* regenerate = std::getenv("ZELTA_REGENERATE_GOLDEN");
    if (regenerate && std::string(regenerate) == "1")
    {
        if (!WritePNGFile(golden, rgbaBottomUp.data(), width, height, 4, true))
            return ::testing::AssertionFailure() << "could not write " << golden;
        return ::testing::AssertionSuccess();
    }
    std::ifstream in(golden, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SplashImage image;
    if (!DecodeSplashImage(bytes.data(), bytes.size(), image))
        return ::testing::AssertionFailure() << "no golden image " << golden << " (run regenerate-golden.sh)";
    if (image.width != width || image.height != height)
        return ::testing::AssertionFailure() << golden << " is " << image.width << "x" << image.height;
    // The golden is stored top row first; the read-back is bottom row first.
    std::vector<uint8_t> diff(size_t(width) * height * 4, 0);
    int worst = 0, bad = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
        {
            const uint8_t* a = &rgbaBottomUp[(size_t(y) * width + x) * 4];
            const uint8_t* b = &image.rgba[(size_t(height - 1 - y) * width + x) * 4];
            int d = 0;
            for (int c = 0; c < 4; ++c)
                d = std::max(d, std::abs(int(a[c]) - int(b[c])));
            worst = std::max(worst, d);
            uint8_t* o = &diff[(size_t(y) * width + x) * 4];
            o[0] = uint8_t(std::min(d * 8, 255));
            o[1] = o[2] = 0;
            o[3] = 255;
            bad += d > tolerance;
        }
    if (bad == 0)
        return ::testing::AssertionSuccess();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "zelta-golden-diff";
    std::filesystem::create_directories(dir);
    const std::string diffPath = (dir / (name + "-diff.png")).string();
    const std::string actualPath = (dir / (name + "-actual.png")).string();
    WritePNGFile(diffPath, diff.data(), width, height, 4, true);
    WritePNGFile(actualPath, rgbaBottomUp.data(), width, height, 4, true);
    return ::testing::AssertionFailure()
           << bad << " pixels differ from " << golden << " by more than " << tolerance << " (worst " << worst
           << "); difference image " << diffPath;
}

inline ::testing::AssertionResult MatchesGolden(const std::string& name,
                                                const std::vector<uint8_t>& rgbaBottomUp, int width,
                                                int height, int tolerance)
{
    return MatchesGoldenIn("Tests/Runtime/GfxDevice/Golden", name, rgbaBottomUp, width, height, tolerance);
}
