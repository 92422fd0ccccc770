// zelta-inspect serialized run as a program over files the writer made in every listed format, and
// over damaged ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"
#include "Tests/Runtime/Serialize/SerializedFileTestSupport.h"

namespace fs = std::filesystem;
// POSIX leaves it to the program to declare this; posix_spawn below takes it to give the child
// this process's environment.
extern char** environ;

namespace
{
// Goes up from the test binary in /proc/self/exe by two levels, past its name and its folder, to
// the build root, and from there down to the tool.
std::string InspectPath()
{
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "Tools" / "Inspect" /
            "zelta-inspect")
        .string();
}

// Runs the tool; returns its exit status and what it printed on standard output (standard error
// goes to `errors` when given).
int RunInspect(const std::string& arguments, std::string& output, const std::string& errors = "/dev/null")
{
    // Tests reuse one string for many runs, so it is emptied first; a later check for empty output
    // then speaks of the last run, even when popen fails.
    output.clear();
    // popen connects standard output alone, so standard error needs its own target. The arguments
    // are split by the shell and must hold no spaces inside a path.
    std::FILE* pipe = popen((InspectPath() + " " + arguments + " 2>" + errors).c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[4096];
    size_t got;
    // Reads until end of file before closing, so the tool is not cut off while it still writes.
    // Appending by length keeps zero bytes in the output.
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) != 0)
        output.append(buffer, got);
    // pclose waits for the command and returns its wait status; -1 is kept for a command that did
    // not exit normally.
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Gives each test a scratch folder and builds its input there: Player makes the bytes of a
// one-object file, Save puts them on disk, and the returned path goes to RunInspect.
class InspectSerializedTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Player produces a GameObject, which needs the object model to be set up first.
        EnsureObjectModelForTests();
        // The process id keeps test processes that run side by side out of each other's folder.
        m_Directory = fs::temp_directory_path() / ("zelta-inspect-sf-" + std::to_string(getpid()));
        fs::create_directories(m_Directory);
    }
    void TearDown() override { fs::remove_all(m_Directory); }

    // An existing file of that name is replaced. The stream is closed on return, so the bytes are
    // complete on disk when the caller starts the tool.
    std::string Save(const char* name, const dynamic_array<uint8_t>& bytes)
    {
        const std::string path = (m_Directory / name).string();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    // One GameObject at path 42 on layer 3, without components, plus one external file. The tests
    // look for these very values, so a change here must be carried through to them.
    dynamic_array<uint8_t> Player(const SerializedFileWriteOptions& options,
                                  const char* name = "Player \"one\"")
    {
        GameObject* go = static_cast<GameObject*>(
            Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kObjectCreateDefault));
        go->SetName(name);
        go->SetLayer(3);
        SerializedFileWriter writer(options);
        writer.AddExternal({"shared.assets", 2, ZeltaGUID(1, 2, 3, 4)});
        // EXPECT is used because the ASSERT macros return without a value and do not compile in a
        // function that returns one.
        EXPECT_TRUE(writer.AddObject(42, *go));
        // The object is gone before Write runs, so the writer must have taken its data in
        // AddObject.
        DestroySingleObject(go);
        dynamic_array<uint8_t> bytes;
        EXPECT_TRUE(writer.Write(bytes));
        return bytes;
    }

    fs::path m_Directory;
};
} // namespace

TEST_F(InspectSerializedTest, PrintsEveryFormatAndOneObjectAsJson)
{
    // Without the tool the shell would exit with 127 in every round; stopping here shows the real
    // cause once.
    ASSERT_TRUE(fs::exists(InspectPath()));
    // Ten format versions in two byte orders make 20 files, each saved over the one before.
    for (int version : {5, 8, 9, 10, 11, 13, 14, 15, 16, 17})
    {
        for (bool bigEndian : {false, true})
        {
            SCOPED_TRACE(testing::Message() << version << (bigEndian ? " big" : " little"));
            SerializedFileWriteOptions options;
            options.version = version;
            options.bigEndian = bigEndian;
            const std::string path = Save("file.assets", Player(options));
            std::string output;
            ASSERT_EQ(RunInspect("serialized " + path, output), 0);
            // The newline pins the end of the number: without it a printed 50 would satisfy the
            // search for 5.
            EXPECT_NE(output.find("format: " + std::to_string(version) + "\n"), std::string::npos) << output;
            EXPECT_NE(output.find(bigEndian ? "endianness: big" : "endianness: little"), std::string::npos);
            EXPECT_NE(output.find("class 1 (GameObject)"), std::string::npos) << output;
            EXPECT_NE(output.find("m_Name Type:string"), std::string::npos) << output;
            // 42 is the object's path id and 0 the index of its type in the file, not its class,
            // which the line above shows as 1.
            EXPECT_NE(output.find("path 42: type 0 (GameObject)"), std::string::npos) << output;
            EXPECT_NE(output.find("external 1: shared.assets"), std::string::npos) << output;

            ASSERT_EQ(RunInspect("serialized " + path + " --object 42 --json", output), 0);
            // Without the C++ escapes the text searched for is "m_Name": "Player \"one\"", with
            // the inner quotes escaped for JSON.
            EXPECT_NE(output.find("\"m_Name\": \"Player \\\"one\\\"\""), std::string::npos) << output;
            EXPECT_NE(output.find("\"m_Layer\": 3"), std::string::npos) << output;
            EXPECT_NE(output.find("\"m_Component\": []"), std::string::npos) << output;
        }
    }
}

TEST_F(InspectSerializedTest, DamagedFilesAndBadArgumentsExitNonZero)
{
    const dynamic_array<uint8_t> good = Player(SerializedFileWriteOptions());
    std::string output;
    const std::string goodPath = Save("good.assets", good);
    // The file is good but has no object 7, so the request fails with 1; "seven" is not a number
    // and is refused as a usage error, 2.
    EXPECT_EQ(RunInspect("serialized " + goodPath + " --object 7 --json", output), 1);
    EXPECT_EQ(RunInspect("serialized " + goodPath + " --object seven --json", output), 2);
    EXPECT_EQ(RunInspect("serialized " + goodPath + " --bogus", output), 2);
    EXPECT_EQ(RunInspect("serialized " + (m_Directory / "missing").string(), output), 1);

    dynamic_array<uint8_t> truncated = good;
    truncated.resize_uninitialized(40);
    EXPECT_EQ(RunInspect("serialized " + Save("truncated.assets", truncated), output), 1);
    dynamic_array<uint8_t> tooNew = good;
    // Bytes 8 to 11 of the header hold the format version, big-endian; 18 is one above the highest
    // version the test before this one writes.
    PutBigEndian32At(tooNew, 8, 18);
    EXPECT_EQ(RunInspect("serialized " + Save("new.assets", tooNew), output), 1);
    // Covers the last run, the file with the newer version, since RunInspect empties the string
    // each time.
    EXPECT_EQ(output, "");

    // The object's bytes no longer hold its string: the name's length is made huge.
    SerializedFileWriteOptions options;
    SerializedFileWriter writer(options);
    OpenedFile file;
    // The good file is opened to borrow its type tree and the raw bytes of object 42, so that the
    // new file differs in the object's content alone.
    OpenSerializedBytes(file, good);
    ASSERT_EQ(file.result, kSerializedFileReadOk);
    dynamic_array<uint8_t> object;
    ASSERT_TRUE(file->ReadObjectBytes(42, object));
    // m_Component count (4 bytes), m_Layer (4), then the name's length.
    PutLittleEndian32At(object, 8, 0x7FFFFFF0u);
    // Raw bytes go in unread, so header, type and object table stay consistent. The length now
    // claims over two billion bytes, and the damage shows when the object itself is read.
    writer.AddObjectBytes(42, writer.AddType(kClassGameObject, file->GetTypeTree(42)), object.data(),
                          object.size());
    dynamic_array<uint8_t> damaged;
    ASSERT_TRUE(writer.Write(damaged));
    EXPECT_EQ(RunInspect("serialized " + Save("damaged.assets", damaged) + " --object 42 --json", output), 1);
    // The component count and the layer come before the name and could still be read; even so, no
    // part of the JSON may be printed.
    EXPECT_EQ(output, "");
}

TEST_F(InspectSerializedTest, JsonStringsKeepTheirUtf8AndEscapeOtherBytesAsDocumented)
{
    struct Case
    {
        const char* name;
        const char* json;
    } const cases[] = {
        {"h\xC3\xA9llo", "\"m_Name\": \"h\xC3\xA9llo\""},
        {"\xE2\x82\xAC \xF0\x9F\x8E\xAE", "\"m_Name\": \"\xE2\x82\xAC \xF0\x9F\x8E\xAE\""},
        // A lone continuation byte, a truncated sequence and an overlong form are no UTF-8.
        {"a\x80"
         "b\xC3"
         "c\xC0\xAF",
         "\"m_Name\": \"a\\udc80b\\udcc3c\\udcc0\\udcaf\""},
        {"tab\tnew\nline", "\"m_Name\": \"tab\\u0009new\\u000aline\""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        const std::string path = Save("names.assets", Player(SerializedFileWriteOptions(), c.name));
        std::string output;
        ASSERT_EQ(RunInspect("serialized " + path + " --object 42 --json", output), 0);
        EXPECT_NE(output.find(c.json), std::string::npos) << output;
    }
    std::string help;
    // The exit status is left aside here; the point is that the help text describes the escape
    // form the cases above expect.
    RunInspect("--help", help);
    EXPECT_NE(help.find("\\udcXX"), std::string::npos) << help;
}

TEST_F(InspectSerializedTest, ShowsWhatItCanWithAWarning)
{
    std::string output;
    // A file for another build target.
    SerializedFileWriteOptions otherTarget;
    // One more than the engine's own build target, so it is sure to differ from it.
    otherTarget.targetPlatform = kSerializedFileBuildTarget + 1;
    const std::string errors = (m_Directory / "errors.txt").string();
    const std::string other = Save("other.assets", Player(otherTarget));
    // A foreign target costs a warning and not the result: the status stays 0 and the listing is
    // complete.
    EXPECT_EQ(RunInspect("serialized " + other, output, errors), 0);
    EXPECT_NE(output.find("path 42: type 0 (GameObject)"), std::string::npos) << output;
    EXPECT_NE(ReadText(errors).find("warning: "), std::string::npos) << ReadText(errors);
    EXPECT_EQ(RunInspect("serialized " + other + " --object 42 --json", output), 0);
    EXPECT_NE(output.find("\"m_Layer\": 3"), std::string::npos) << output;

    // A retired class the reader remaps keeps the tree it was stored with.
    const dynamic_array<uint8_t> good = Player(SerializedFileWriteOptions());
    OpenedFile file;
    OpenSerializedBytes(file, good);
    ASSERT_EQ(file.result, kSerializedFileReadOk);
    dynamic_array<uint8_t> object;
    ASSERT_TRUE(file->ReadObjectBytes(42, object));
    SerializedFileWriter writer;
    // The class number is 241 while the tree and the bytes are a GameObject's, so finding m_Layer
    // shows that the fields were read by the stored tree.
    writer.AddObjectBytes(5, writer.AddType(241, file->GetTypeTree(42)), object.data(), object.size());
    dynamic_array<uint8_t> remapped;
    ASSERT_TRUE(writer.Write(remapped));
    EXPECT_EQ(RunInspect("serialized " + Save("remapped.assets", remapped) + " --object 5 --json", output),
              0);
    EXPECT_NE(output.find("\"m_Layer\": 3"), std::string::npos) << output;

    // A file embedded at an offset of a larger one.
    dynamic_array<uint8_t> embedded(kMemTempAlloc);
    // A hundred filler bytes put the real file at offset 100. Read from offset 0, the filler
    // stands where the header should be, and the tool exits with 1.
    embedded.resize_initialized(100, 0xAB);
    for (const uint8_t byte : good)
        embedded.push_back(byte);
    const std::string outer = Save("outer.bin", embedded);
    EXPECT_EQ(RunInspect("serialized " + outer, output), 1);
    EXPECT_EQ(RunInspect("serialized " + outer + " --offset 100", output), 0);
    EXPECT_NE(output.find("path 42: type 0 (GameObject)"), std::string::npos) << output;
    // Reading an object checks more than the listing does: the position of its data must count
    // from the embedded file's start too.
    EXPECT_EQ(RunInspect("serialized " + outer + " --offset 100 --object 42 --json", output), 0);
    EXPECT_NE(output.find("\"m_Layer\": 3"), std::string::npos) << output;
    // An offset too far into the file is a failed load, 1, and not a usage error, 2.
    EXPECT_EQ(RunInspect("serialized " + outer + " --offset 100000", output), 1);
}

// This process's peak resident size in kilobytes. A child started from it reports at least this much
// as its own peak (the spawn shares this process's memory until the child's exec), so a bound on the
// child's peak is stated above it.
namespace
{
// Gives 0 when the line is not found, which leaves the bound below at its fixed margin alone.
long PeakResidentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        // "VmHWM:" is six characters long; strtol skips the blanks after it and stops at the unit.
        if (line.rfind("VmHWM:", 0) == 0)
            return std::strtol(line.c_str() + 6, nullptr, 10);
    }
    return 0;
}
} // namespace

TEST_F(InspectSerializedTest, ReadsOnlyWhatTheHeaderSaysAndBoundsTheJson)
{
    // A large file with a damaged header: refused after its header, not after reading it whole. The
    // file is sparse, so it costs no disk; reading it whole would cost its size in memory.
    const std::string big = (m_Directory / "big.assets").string();
    {
        // The block closes the stream before the file is resized. Growing it then leaves zeros
        // after the four 0xFF bytes.
        std::ofstream out(big, std::ios::binary);
        out.write("\xFF\xFF\xFF\xFF", 4);
    }
    // 4 GiB: reading it whole would show as gigabytes whatever this process already holds.
    fs::resize_file(big, uint64_t(4) << 30);
    pid_t pid = 0;
    const std::string inspect = InspectPath();
    // The tool is spawned directly, with no shell between, so the resources measured are its own.
    // The array points into inspect and big, which must outlive the spawn, and has to end with a
    // null pointer.
    std::vector<char*> argv = {const_cast<char*>(inspect.c_str()), const_cast<char*>("serialized"),
                               const_cast<char*>(big.c_str()), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    struct rusage usage = {};
    // wait4 reports the usage of this one child, whatever other tools the process ran before.
    ASSERT_EQ(wait4(pid, &status, 0, &usage), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    // Linux counts ru_maxrss in kilobytes. The margin is 409,600, and reading the whole file would
    // take about 4,194,304.
    EXPECT_LT(usage.ru_maxrss, PeakResidentKilobytes() + 400 * 1024) << "kilobytes resident";

    // What one object may print is bounded; over the bound nothing is printed but the reason.
    const std::string path = Save("good.assets", Player(SerializedFileWriteOptions()));
    std::string output;
    const std::string errors = (m_Directory / "errors.txt").string();
    // The name's entry alone is longer than 20 bytes, so the bound is sure to be passed. The same
    // request with 100000 succeeds below, which shows that the bound was the reason.
    EXPECT_EQ(RunInspect("serialized " + path + " --object 42 --json --max-json 20", output, errors), 1);
    EXPECT_EQ(output, "");
    EXPECT_NE(ReadText(errors).find("more than 20 bytes of JSON"), std::string::npos) << ReadText(errors);
    EXPECT_EQ(RunInspect("serialized " + path + " --object 42 --json --max-json 100000", output), 0);
}
