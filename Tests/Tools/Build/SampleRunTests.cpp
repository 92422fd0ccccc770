// The first sample built by zelta-build and run by zelta-tvhost with the real player library, the way
// `./zelta demo` runs it, but repeatable: the sample's behaviour is told to run its clock at a fixed
// frame rate and to stop after a fixed number of frames, so its last position is known and the
// screenshot taken after it stopped is compared with a golden image. (Run from the repository root.)
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/Misc/SplashScreenImage.h"
#include "Tests/Runtime/GfxDevice/GoldenImage.h"

namespace fs = std::filesystem;

namespace
{
constexpr int kCaptureFramerate = 30;
constexpr int kStopAfterFrames = 60;
constexpr float kDegreesPerSecond = 60.0f; // the sample's project gives the pyramid this speed

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class SampleRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/zelta-sample-run-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
    }
    void TearDown() override
    {
        std::error_code ignored;
        fs::remove_all(m_Folder, ignored);
    }

    // Runs `program` of the build (relative to the build folder) and returns its exit status. In
    // sanitizer builds the processes run without the leak checker at exit: its stop-the-world has
    // been seen to fail in this long run of the player under load, and what this test checks of
    // leaks is the player's own report, label by label.
    int Run(const std::string& program, const std::string& arguments, std::string& out)
    {
        const fs::path build = fs::read_symlink("/proc/self/exe").parent_path().parent_path();
        const fs::path log = m_Folder / "out.log";
        const std::string command =
            "LSAN_OPTIONS=\"$LSAN_OPTIONS:detect_leaks=0\" ASAN_OPTIONS=\"$ASAN_OPTIONS:detect_leaks=0\" " +
            (build / program).string() + " " + arguments + " >'" + log.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        out = ReadText(log);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    fs::path m_Folder;
};

// The three numbers of the first "(x, y, z)" after `prefix` in `text`; false when there is none.
bool ReadVector(const std::string& text, const std::string& prefix, float out[3])
{
    const size_t at = text.find(prefix);
    if (at == std::string::npos)
        return false;
    return std::sscanf(text.c_str() + at + prefix.size(), "(%f, %f, %f)", &out[0], &out[1], &out[2]) == 3;
}

TEST_F(SampleRunTest, FirstGameRunsRepeatablyAndDrawsItsGoldenFrame)
{
    const fs::path sample = fs::current_path() / "Samples/FirstGame";
    ASSERT_TRUE(fs::is_regular_file(sample / "project.json")) << "run from the repository root";
    const fs::path project = m_Folder / "FirstGame";
    fs::copy(sample, project, fs::copy_options::recursive);

    // The same project with the behaviour's repeatable switches on.
    std::string json = ReadText(project / "project.json");
    const std::string label = "\"label\": \"pyramid\"";
    const size_t at = json.find(label);
    ASSERT_NE(at, std::string::npos) << "the sample no longer names its pyramid behaviour";
    json.insert(at + label.size(), ", \"captureFramerate\": " + std::to_string(kCaptureFramerate) +
                                       ", \"stopAfterFrames\": " + std::to_string(kStopAfterFrames));
    std::ofstream(project / "project.json", std::ios::binary) << json;

    std::string out;
    const fs::path app = m_Folder / "app", storage = m_Folder / "storage", shot = m_Folder / "shot.png";
    fs::create_directories(storage);
    ASSERT_EQ(
        Run("Tools/Build/zelta-build", "--quiet '" + project.string() + "' '" + app.string() + "'", out), 0)
        << out;
    // The splash takes 3 frames; the behaviour stops 60 frames into the game; the picture is taken
    // well after that, so it shows the scene at rest.
    ASSERT_EQ(Run("bin/zelta-tvhost",
                  "--headless --app '" + app.string() + "/' --storage '" + storage.string() +
                      "' --frames 180 --screenshot '" + shot.string() + "' --at-frame 150 --seconds 60",
                  out),
              0)
        << out;

    EXPECT_NE(out.find("pyramid: started at (0.0, 0.0, 0.0), 60 degrees a second"), std::string::npos) << out;
    const std::string stopped = "pyramid: stopped after " + std::to_string(kStopAfterFrames) + " frames at ";
    float position[3], rotation[3];
    ASSERT_TRUE(ReadVector(out, stopped, position)) << out;
    const size_t turned = out.find(", turned to ", out.find(stopped));
    ASSERT_NE(turned, std::string::npos) << out;
    ASSERT_TRUE(ReadVector(out.substr(turned), ", turned to ", rotation)) << out;
    // Each frame is 1/30 s of game time: 60 frames turn it 120 degrees and bob it to
    // 0.25 sin(2 t) at t = 2 s (the log prints one decimal).
    const float seconds = float(kStopAfterFrames) / kCaptureFramerate;
    EXPECT_NEAR(position[0], 0.0f, 0.051f);
    EXPECT_NEAR(position[1], 0.25f * std::sin(2.0f * seconds), 0.051f);
    EXPECT_NEAR(position[2], 0.0f, 0.051f);
    EXPECT_NEAR(rotation[1], kDegreesPerSecond * seconds, 0.051f);
    // The run shut down all the way (the report is its last step). Nothing of the engine's own labels
    // is left; a few untracked standard-container blocks of the rendering path still are.
    EXPECT_NE(out.find("Leak report:"), std::string::npos) << out;
    for (const char* label : {"  Camera:", "  Renderer:", "  Coroutine:", "  String:", "  ResourceManager:"})
        EXPECT_EQ(out.find(label), std::string::npos) << label << "\n" << out;

    const std::string png = ReadText(shot);
    SplashImage image;
    ASSERT_TRUE(DecodeSplashImage(reinterpret_cast<const uint8_t*>(png.data()), png.size(), image)) << out;
    // The comparison takes rows bottom first, as the device reads them back.
    std::vector<uint8_t> bottomUp(image.rgba.size());
    const size_t row = size_t(image.width) * 4;
    for (int y = 0; y < image.height; ++y)
        std::copy_n(&image.rgba[size_t(image.height - 1 - y) * row], row, &bottomUp[size_t(y) * row]);
    EXPECT_TRUE(
        MatchesGoldenIn("Tests/Tools/Build/Golden", "FirstGame", bottomUp, image.width, image.height, 8));
}
} // namespace
