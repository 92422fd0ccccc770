// zelta-pack and zelta-inspect run as programs: a folder packed and extracted again comes back
// unchanged, and archives whose node paths leave the output folder extract nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <unistd.h>

#include "Tests/Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveTestSupport.h"

using namespace ArchiveTest;
namespace fs = std::filesystem;

namespace
{
// The tools are built next to the test binary: <build>/Tests/ZeltaTests and <build>/Tools/<Name>/<tool>.
std::string ToolPath(const char* folder, const char* tool)
{
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "Tools" / folder / tool)
        .string();
}

int RunTool(const std::string& command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class PackInspectTest : public ::testing::Test
{
protected:
    void SetUp() override { m_Directory = MakeTemporaryDirectory(); }
    void TearDown() override { RemoveTree(m_Directory); }
    std::string m_Directory;
};
} // namespace

TEST_F(PackInspectTest, PackThenExtractRoundTripsAFolder)
{
    const std::string pack = ToolPath("Pack", "zelta-pack");
    const std::string inspect = ToolPath("Inspect", "zelta-inspect");
    ASSERT_TRUE(fs::exists(pack) && fs::exists(inspect)) << pack;
    const fs::path input = fs::path(m_Directory) / "in";
    fs::create_directories(input / "sub" / "deeper");
    std::vector<uint8_t> big(400000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 31 / 7);
    WriteWholeFile((input / "big.bin").string(), big);
    WriteWholeFile((input / "sub" / "small.txt").string(), {'h', 'i'});
    WriteWholeFile((input / "sub" / "deeper" / "empty").string(), {});

    for (const char* compression : {"lz4", "lz4hc", "lzma", "none"})
    {
        SCOPED_TRACE(compression);
        const std::string archive = m_Directory + "/out-" + compression + ".archive";
        const fs::path output = fs::path(m_Directory) / (std::string("out-") + compression);
        ASSERT_EQ(RunTool(pack + " " + archive + " --compression " + compression + " --block-size 65536 " +
                          input.string()),
                  0);
        EXPECT_EQ(RunTool(inspect + " archive " + archive), 0);
        ASSERT_EQ(RunTool(inspect + " extract " + archive + " " + output.string()), 0);
        EXPECT_EQ(ReadWholeFile((output / "big.bin").string()), big);
        EXPECT_EQ(ReadWholeFile((output / "sub" / "small.txt").string()), std::vector<uint8_t>({'h', 'i'}));
        EXPECT_TRUE(fs::exists(output / "sub" / "deeper" / "empty"));
    }
}

TEST_F(PackInspectTest, ToolsReportBadArgumentsAndArchives)
{
    const std::string pack = ToolPath("Pack", "zelta-pack");
    const std::string inspect = ToolPath("Inspect", "zelta-inspect");
    EXPECT_EQ(RunTool(pack + " --help"), 0);
    EXPECT_EQ(RunTool(inspect + " --help"), 0);
    EXPECT_NE(RunTool(pack + " " + m_Directory + "/x.archive --compression zip /etc/hostname"), 0);
    EXPECT_NE(RunTool(pack + " " + m_Directory + "/x.archive --block-size 0 /etc/hostname"), 0);
    EXPECT_NE(RunTool(pack + " " + m_Directory + "/x.archive " + m_Directory + "/missing"), 0);
    EXPECT_NE(RunTool(inspect + " archive /etc/hostname"), 0);
    EXPECT_NE(RunTool(inspect + " frobnicate x"), 0);

    // An archive (written field by field) whose node climbs out of the output folder.
    Bytes info;
    info.Raw(std::vector<uint8_t>(16, 0))
        .U32(1)
        .U32(4)
        .U32(4)
        .U16(0)
        .U32(1)
        .U64(0)
        .U64(4)
        .U32(0)
        .Str("../escaped");
    Bytes archive;
    archive.Str("ZeltaFS").U32(6).Str("5.x.x").Str("t");
    const uint64_t headerSize = archive.data.size() + 20;
    archive.U64(headerSize + info.data.size() + 4)
        .U32(uint32_t(info.data.size()))
        .U32(uint32_t(info.data.size()));
    archive.U32(kArchiveBlocksAndDirectoryInfoCombined).Raw(info.data).Raw("evil", 4);
    const std::string path = m_Directory + "/escape.archive";
    WriteWholeFile(path, archive.data);
    fs::create_directories(fs::path(m_Directory) / "out");
    EXPECT_NE(RunTool(inspect + " extract " + path + " " + m_Directory + "/out"), 0);
    EXPECT_FALSE(fs::exists(fs::path(m_Directory) / "escaped"));
}
