// zelta-pack and zelta-inspect run as programs: a folder packed and extracted again comes back
// unchanged, and archives whose node paths leave the output folder extract nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Serialize/SerializedFileWriter.h"
#include "Runtime/VirtualFileSystem/ArchiveFileSystem/ArchiveStorageCreator.h"
#include "Runtime/VirtualFileSystem/FileSystem.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"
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

// For tests that need the exit code alone; both streams are thrown away. The shell splits the
// command at spaces, and -1 means it did not exit normally.
int RunTool(const std::string& command)
{
    const int status = std::system((command + " >/dev/null 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a tool with its standard output and standard error kept apart.
int RunToolCapturing(const std::string& command, const std::string& directory, std::string& out,
                     std::string& err)
{
    const std::string outPath = directory + "/stdout.txt", errPath = directory + "/stderr.txt";
    const int status = std::system((command + " >" + outPath + " 2>" + errPath).c_str());
    const std::vector<uint8_t> outBytes = ReadWholeFile(outPath), errBytes = ReadWholeFile(errPath);
    out.assign(outBytes.begin(), outBytes.end());
    err.assign(errBytes.begin(), errBytes.end());
    // The captures lie in the test's own folder, so they are removed once read and do not turn up
    // among its files later.
    fs::remove(outPath);
    fs::remove(errPath);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Copies up to the first zero byte and leaves the terminator out, so file contents compare
// exactly.
std::vector<uint8_t> Text(const char* text)
{
    return std::vector<uint8_t>(text, text + std::strlen(text));
}

// The nodes of an archive on disk, read through the engine's reader.
ArchiveNodeList ReadNodes(const std::string& path)
{
    ArchiveStorageReader* reader = OpenMemoryArchive(ReadWholeFile(path));
    // An archive that cannot be opened counts as one without nodes, and the callers' checks on the
    // number of nodes then fail.
    if (reader == nullptr)
        return ArchiveNodeList();
    // The list is held by value, so it stays usable after the reader is released.
    ArchiveNodeList nodes = reader->GetNodes();
    reader->Release();
    return nodes;
}

// An archive written field by field, past every check of the writer: one block of four bytes and one
// node named `nodePath` over it, the block and directory info stored as `archiveFlags` says.
std::vector<uint8_t> ForgedOneNodeArchive(const char* nodePath, uint32_t archiveFlags)
{
    // The counts and sizes agree with the data: one block with both its sizes 4, and one node at
    // offset 0 with size 4. The node's path is then what the reader has to object to.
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
        .Str(nodePath);
    Bytes archive;
    archive.Str("ZeltaFS").U32(6).Str("5.x.x").Str("t");
    // The 20 bytes are the fields still to come: one 64-bit total (8) and three 32-bit values
    // (12).
    const uint64_t headerSize = archive.data.size() + 20;
    // The total is the header, the info and the four data bytes. The info's size is written twice
    // with one value because it is stored uncompressed.
    archive.U64(headerSize + info.data.size() + 4)
        .U32(uint32_t(info.data.size()))
        .U32(uint32_t(info.data.size()));
    archive.U32(archiveFlags).Raw(info.data).Raw("evil", 4);
    return archive.data;
}

// Each test works in a fresh temporary folder that is removed afterwards, and reaches both tools
// by their full paths, so a command may change its current folder first.
class PackInspectTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Directory = MakeTemporaryDirectory();
        m_Pack = ToolPath("Pack", "zelta-pack");
        m_Inspect = ToolPath("Inspect", "zelta-inspect");
    }
    void TearDown() override { RemoveTree(m_Directory); }
    std::string Path(const char* name) const { return m_Directory + "/" + name; }
    // Everything directly in the folder, so that leftovers (temporary files) show.
    std::vector<std::string> Listing(const std::string& folder) const
    {
        std::vector<std::string> names;
        // The iterator gives entries in no fixed order, so they are sorted before tests compare
        // them. It throws when the folder does not exist; callers create it first.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::string m_Directory;
    std::string m_Pack;
    std::string m_Inspect;
};
} // namespace

TEST_F(PackInspectTest, PackThenExtractRoundTripsAFolder)
{
    const std::string pack = ToolPath("Pack", "zelta-pack");
    const std::string inspect = ToolPath("Inspect", "zelta-inspect");
    ASSERT_TRUE(fs::exists(pack) && fs::exists(inspect)) << pack;
    const fs::path input = fs::path(m_Directory) / "in";
    fs::create_directories(input / "sub" / "deeper");
    // At 65536 bytes a block, 400000 bytes need seven blocks, so the round trip crosses block
    // borders.
    std::vector<uint8_t> big(400000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i * 31 / 7);
    WriteWholeFile((input / "big.bin").string(), big);
    WriteWholeFile((input / "sub" / "small.txt").string(), {'h', 'i'});
    // An empty file adds no data, so it can come back only through its node; it also needs two
    // levels of folders to be created.
    WriteWholeFile((input / "sub" / "deeper" / "empty").string(), {});

    for (const char* compression : {"lz4", "lz4hc", "lzma", "none"})
    {
        SCOPED_TRACE(compression);
        // Each compression gets its own archive and output folder, so files left by one round
        // cannot satisfy the checks of the next.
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
    // The input here is a readable file, so the unknown compression is what must make the run
    // fail; the same goes for the zero block size below.
    EXPECT_NE(RunTool(pack + " " + m_Directory + "/x.archive --compression zip /etc/hostname"), 0);
    EXPECT_NE(RunTool(pack + " " + m_Directory + "/x.archive --block-size 0 /etc/hostname"), 0);
    EXPECT_NE(RunTool(pack + " " + m_Directory + "/x.archive " + m_Directory + "/missing"), 0);
    EXPECT_NE(RunTool(inspect + " archive /etc/hostname"), 0);
    EXPECT_NE(RunTool(inspect + " frobnicate x"), 0);

    // An archive (written field by field) whose node climbs out of the output folder.
    const std::vector<uint8_t> archive =
        ForgedOneNodeArchive("../escaped", kArchiveBlocksAndDirectoryInfoCombined);
    const std::string path = m_Directory + "/escape.archive";
    WriteWholeFile(path, archive);
    // The output folder exists beforehand, so "../escaped" would resolve to a place directly in
    // the test's folder, which is where the last check looks.
    fs::create_directories(fs::path(m_Directory) / "out");
    EXPECT_NE(RunTool(inspect + " extract " + path + " " + m_Directory + "/out"), 0);
    EXPECT_FALSE(fs::exists(fs::path(m_Directory) / "escaped"));
}

TEST_F(PackInspectTest, ExtractionNeverWritesOutsideTheOutputFolder)
{
    // The archive holds plain names; the output folder already holds links by those names.
    fs::create_directories(Path("in/folder"));
    // The contents differ from the victim's "untouched", so a write that went through a link would
    // show.
    WriteWholeFile(Path("in/file"), Text("from the archive"));
    WriteWholeFile(Path("in/folder/inner"), Text("inner"));
    WriteWholeFile(Path("in/dangling"), Text("dangling"));
    const std::string archive = Path("links.archive");
    ASSERT_EQ(RunTool(m_Pack + " " + archive + " " + Path("in")), 0);

    fs::create_directories(Path("outside/folder"));
    WriteWholeFile(Path("outside/victim"), Text("untouched"));
    fs::create_directories(Path("out"));
    // Three kinds of link stand in the way: one to an existing file, one to a folder, and one
    // whose target does not exist and would be created by opening it for writing.
    fs::create_symlink(Path("outside/victim"), Path("out/file"));
    fs::create_symlink(Path("outside/folder"), Path("out/folder"));
    fs::create_symlink(Path("outside/created"), Path("out/dangling"));
    // The run as a whole fails because folder/inner would have to go through the linked folder;
    // the other two files are still extracted, as checked below.
    EXPECT_NE(RunTool(m_Inspect + " extract " + archive + " " + Path("out")), 0);
    EXPECT_EQ(ReadWholeFile(Path("outside/victim")), Text("untouched"));
    EXPECT_FALSE(fs::exists(Path("outside/folder/inner")));
    EXPECT_FALSE(fs::exists(Path("outside/created")));
    // Names that were links are now the archive's files, written beside, never through them.
    EXPECT_EQ(ReadWholeFile(Path("out/file")), Text("from the archive"));
    EXPECT_EQ(ReadWholeFile(Path("out/dangling")), Text("dangling"));
    // Exactly the three names: no temporary file may stay behind.
    EXPECT_EQ(Listing(Path("out")), (std::vector<std::string>{"dangling", "file", "folder"}));

    // A node path with '\\' that climbs once the separators are converted is refused by the reader.
    const std::vector<uint8_t> forged = ForgedOneNodeArchive("..\\..\\escaped.txt", 0);
    WriteWholeFile(Path("backslash.archive"), forged);
    // Two levels up from deep/a/b is deep, where escaped.txt would land; deep/a is checked as
    // well, in case one step up were taken.
    fs::create_directories(Path("deep/a/b"));
    EXPECT_NE(RunTool(m_Inspect + " extract " + Path("backslash.archive") + " " + Path("deep/a/b")), 0);
    EXPECT_FALSE(fs::exists(Path("deep/escaped.txt")));
    EXPECT_FALSE(fs::exists(Path("deep/a/escaped.txt")));
}

TEST_F(PackInspectTest, ExtractionLeavesNoTruncatedFilesReportsDuplicatesAndNeedsAFolder)
{
    // A compressible file over several LZ4 chunks, whose last chunks are then damaged.
    std::vector<uint8_t> big(300000);
    // Runs of 100 equal bytes compress well, and 300000 bytes at 65536 a chunk make five chunks.
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = uint8_t(i / 100);
    fs::create_directories(Path("in"));
    WriteWholeFile(Path("in/big.bin"), big);
    const std::string archive = Path("damaged.archive");
    ASSERT_EQ(RunTool(m_Pack + " " + archive + " --block-size 65536 " + Path("in/big.bin")), 0);
    std::vector<uint8_t> bytes = ReadWholeFile(archive);
    // The archive must be longer than 200 bytes, or the start index would wrap round.
    for (size_t i = bytes.size() - 200; i < bytes.size(); ++i)
        bytes[i] = 0xFF;
    WriteWholeFile(archive, bytes);
    fs::create_directories(Path("out"));
    EXPECT_NE(RunTool(m_Inspect + " extract " + archive + " " + Path("out")), 0);
    // The early chunks are still good, so extraction fails partway through big.bin; no part of the
    // file may remain.
    EXPECT_TRUE(Listing(Path("out")).empty());

    // Two nodes with one path: the second is reported, not silently written over the first.
    FileSystem::Start();
    {
        // The creator is driven directly because a folder cannot hold two files of one name. The
        // first node covers bytes 0 to 4, "first", and the second bytes 5 to 10, "second".
        ArchiveStorageCreator creator(Path("twice.archive").c_str());
        EXPECT_TRUE(creator.BeginBlock(kCompressionNone, 0));
        EXPECT_TRUE(creator.AppendData("firstsecond", 11));
        ArchiveNode first;
        first.size = 5;
        first.path = "same.txt";
        // Copying the first node gives the second the same path; offset and size are then set to
        // its own bytes.
        ArchiveNode second = first;
        second.offset = 5;
        second.size = 6;
        creator.AddNode(first);
        creator.AddNode(second);
        uint64_t size = 0;
        EXPECT_TRUE(creator.Finalize(&size));
    }
    // The inner block has destroyed the creator by now, so it does not outlive the file system it
    // was used with.
    FileSystem::Shutdown();
    std::string out, err;
    EXPECT_EQ(RunToolCapturing(m_Inspect + " extract " + Path("twice.archive") + " " + Path("twice"),
                               m_Directory, out, err),
              1);
    // The first node's file stays as extracted, although the run ends with 1 because of the
    // second.
    EXPECT_EQ(ReadWholeFile(Path("twice/same.txt")), Text("first"));
    EXPECT_NE(err.find("is an earlier node's"), std::string::npos) << err;

    // An empty output folder is not the current folder.
    EXPECT_EQ(RunTool("cd " + Path("out") + " && " + m_Inspect + " extract " + Path("twice.archive") + " ''"),
              2);
    // The command ran inside this folder, so files extracted into the current folder would show up
    // here.
    EXPECT_TRUE(Listing(Path("out")).empty());
}

TEST_F(PackInspectTest, DiagnosticsGoToStandardErrorAndNamesAreEscaped)
{
    std::string out, err;
    // The engine's own messages about a damaged archive stay off standard output.
    WriteWholeFile(Path("junk.archive"), Text("ZeltaFS\0junk that is no header at all"));
    EXPECT_EQ(RunToolCapturing(m_Inspect + " archive " + Path("junk.archive"), m_Directory, out, err), 1);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("Unable to read"), std::string::npos) << err;

    fs::create_directories(Path("in"));
    // The name holds a newline, which would split the listing's line, and the terminal sequence
    // that clears the screen.
    WriteWholeFile(Path("in/two\nlines\x1b[2J"), Text("x"));
    ASSERT_EQ(RunTool(m_Pack + " " + Path("names.archive") + " " + Path("in")), 0);
    EXPECT_EQ(RunToolCapturing(m_Inspect + " archive " + Path("names.archive"), m_Directory, out, err), 0);
    EXPECT_NE(out.find("  two\\nlines\\x1b[2J: offset 0"), std::string::npos) << out;
    // Looks for the raw escape byte in the whole output, not just in the line of this node.
    EXPECT_EQ(out.find('\x1b'), std::string::npos);
}

TEST_F(PackInspectTest, PackWritesThroughNoLinkAndRefusesWhatItCannotPack)
{
    fs::create_directories(Path("in"));
    WriteWholeFile(Path("in/a.txt"), Text("a"));
    WriteWholeFile(Path("victim"), Text("untouched"));
    // A link where the old fixed temporary name was.
    const std::string archive = Path("out.archive");
    // If the packer opened this name for writing, the archive would go through the link and
    // replace the victim's text.
    fs::create_symlink(Path("victim"), archive + ".tmp");
    ASSERT_EQ(RunTool(m_Pack + " " + archive + " " + Path("in")), 0);
    EXPECT_EQ(ReadWholeFile(Path("victim")), Text("untouched"));
    // The one node is a.txt; reading it back shows that a proper archive was written despite the
    // link.
    EXPECT_EQ(ReadNodes(archive).size(), 1u);

    // The output may not be an input: packing would replace it.
    EXPECT_NE(RunTool(m_Pack + " " + Path("in/a.txt") + " " + Path("in/a.txt")), 0);
    EXPECT_EQ(ReadWholeFile(Path("in/a.txt")), Text("a"));
    // Here the output is not named as an input but lies inside the input folder, and must be
    // refused all the same.
    EXPECT_NE(RunTool(m_Pack + " " + Path("in/a.txt") + " " + Path("in")), 0);
    EXPECT_EQ(ReadWholeFile(Path("in/a.txt")), Text("a"));

    // A FIFO among the inputs would block for ever: refused at once, nothing left behind.
    ASSERT_EQ(mkfifo(Path("in/pipe").c_str(), 0600), 0);
    fs::create_directories(Path("target"));
    std::string out, err;
    // Opening a FIFO for reading waits until some process opens it for writing, and none does
    // here.
    EXPECT_NE(RunToolCapturing(m_Pack + " " + Path("target/fifo.archive") + " " + Path("in"), m_Directory,
                               out, err),
              0);
    EXPECT_NE(err.find("is a FIFO; only regular files are packed"), std::string::npos) << err;
    // Neither an archive nor a temporary file may be left. The captured streams do not disturb
    // this check, as they go to the test's main folder.
    EXPECT_TRUE(Listing(Path("target")).empty());
    fs::remove(Path("in/pipe"));

    // Sizes come from reading: a /proc file claims 0 bytes.
    std::ifstream version("/proc/version", std::ios::binary);
    // Reading to the end does not depend on the reported size. The extra parentheses keep the line
    // from being parsed as a function declaration.
    const std::string expected((std::istreambuf_iterator<char>(version)), std::istreambuf_iterator<char>());
    // With nothing read, the comparison at the end would prove nothing.
    ASSERT_FALSE(expected.empty());
    ASSERT_EQ(RunTool(m_Pack + " " + Path("proc.archive") + " /proc/version"), 0);
    ASSERT_EQ(RunTool(m_Inspect + " extract " + Path("proc.archive") + " " + Path("proc")), 0);
    const std::vector<uint8_t> extracted = ReadWholeFile(Path("proc/version"));
    EXPECT_EQ(std::string(extracted.begin(), extracted.end()), expected);
}

TEST_F(PackInspectTest, PackMarksSerializedFilesByContentOrOnRequest)
{
    // This fixture's SetUp does not prepare the object model, so it has to happen before the
    // GameObject is produced.
    EnsureObjectModelForTests();
    GameObject* go = static_cast<GameObject*>(
        Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kObjectCreateDefault));
    SerializedFileWriter writer;
    EXPECT_TRUE(writer.AddObject(1, *go));
    DestroySingleObject(go);
    dynamic_array<uint8_t> serialized;
    ASSERT_TRUE(writer.Write(serialized));
    fs::create_directories(Path("in"));
    // The name has no extension, so the mark on this file must come from its content.
    WriteWholeFile(Path("in/CAB-scene"), std::vector<uint8_t>(serialized.begin(), serialized.end()));
    WriteWholeFile(Path("in/level.resS"), std::vector<uint8_t>(64, 0));
    // Its content is plain text, so the mark can come only from the --serialized option.
    WriteWholeFile(Path("in/forced.bin"), Text("not one, but asked for"));
    // A serialized file's header whose sizes do not match its file is no serialized file.
    std::vector<uint8_t> cut(serialized.begin(), serialized.end() - 1);
    WriteWholeFile(Path("in/cut.assets"), cut);
    const std::string archive = Path("bundle.archive");
    ASSERT_EQ(RunTool(m_Pack + " " + archive + " --serialized forced.bin " + Path("in")), 0);
    const ArchiveNodeList nodes = ReadNodes(archive);
    // Stops here unless all four inputs were packed; a missing node would otherwise go unnoticed
    // in the loop.
    ASSERT_EQ(nodes.size(), 4u);
    for (const ArchiveNode& node : nodes)
    {
        const bool wanted = node.path == "CAB-scene" || node.path == "forced.bin";
        // The flag is tested in both directions: the two wanted files must carry it, and
        // level.resS and cut.assets must not.
        EXPECT_EQ((node.flags & kArchiveNodeSerializedFile) != 0, wanted) << node.path;
    }
    // The inputs are the same as in the run that succeeded, so the name that matches none of them
    // is what must fail, instead of being ignored.
    EXPECT_NE(RunTool(m_Pack + " " + archive + " --serialized nothing.bin " + Path("in")), 0);
}
