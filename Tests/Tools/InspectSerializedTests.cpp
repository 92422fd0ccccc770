// zelta-inspect serialized run as a program over files the writer made in every listed format, and
// over damaged ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sys/wait.h>
#include <unistd.h>

#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"
#include "Tests/Runtime/Serialize/SerializedFileTestSupport.h"

namespace fs = std::filesystem;

namespace
{
std::string InspectPath()
{
    return (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "Tools" / "Inspect" /
            "zelta-inspect")
        .string();
}

// Runs the tool; returns its exit status and what it printed on standard output.
int RunInspect(const std::string& arguments, std::string& output)
{
    output.clear();
    std::FILE* pipe = popen((InspectPath() + " " + arguments + " 2>/dev/null").c_str(), "r");
    if (pipe == nullptr)
        return -1;
    char buffer[4096];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof(buffer), pipe)) != 0)
        output.append(buffer, got);
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class InspectSerializedTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        m_Directory = fs::temp_directory_path() / ("zelta-inspect-sf-" + std::to_string(getpid()));
        fs::create_directories(m_Directory);
    }
    void TearDown() override { fs::remove_all(m_Directory); }

    std::string Save(const char* name, const dynamic_array<uint8_t>& bytes)
    {
        const std::string path = (m_Directory / name).string();
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }
    dynamic_array<uint8_t> Player(const SerializedFileWriteOptions& options)
    {
        GameObject* go = static_cast<GameObject*>(
            Object::Produce(TypeOf<GameObject>(), 0, kMemBaseObject, kObjectCreateDefault));
        go->SetName("Player \"one\"");
        go->SetLayer(3);
        SerializedFileWriter writer(options);
        writer.AddExternal({"shared.assets", 2, ZeltaGUID(1, 2, 3, 4)});
        EXPECT_TRUE(writer.AddObject(42, *go));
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
    ASSERT_TRUE(fs::exists(InspectPath()));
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
            EXPECT_NE(output.find("format: " + std::to_string(version) + "\n"), std::string::npos) << output;
            EXPECT_NE(output.find(bigEndian ? "endianness: big" : "endianness: little"), std::string::npos);
            EXPECT_NE(output.find("class 1 (GameObject)"), std::string::npos) << output;
            EXPECT_NE(output.find("m_Name Type:string"), std::string::npos) << output;
            EXPECT_NE(output.find("path 42: type 0 (GameObject)"), std::string::npos) << output;
            EXPECT_NE(output.find("external 1: shared.assets"), std::string::npos) << output;

            ASSERT_EQ(RunInspect("serialized " + path + " --object 42 --json", output), 0);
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
    EXPECT_EQ(RunInspect("serialized " + goodPath + " --object 7 --json", output), 1);
    EXPECT_EQ(RunInspect("serialized " + goodPath + " --object seven --json", output), 2);
    EXPECT_EQ(RunInspect("serialized " + goodPath + " --bogus", output), 2);
    EXPECT_EQ(RunInspect("serialized " + (m_Directory / "missing").string(), output), 1);

    dynamic_array<uint8_t> truncated = good;
    truncated.resize_uninitialized(40);
    EXPECT_EQ(RunInspect("serialized " + Save("truncated.assets", truncated), output), 1);
    dynamic_array<uint8_t> tooNew = good;
    PutBigEndian32At(tooNew, 8, 18);
    EXPECT_EQ(RunInspect("serialized " + Save("new.assets", tooNew), output), 1);
    EXPECT_EQ(output, "");

    // The object's bytes no longer hold its string: the name's length is made huge.
    SerializedFileWriteOptions options;
    SerializedFileWriter writer(options);
    OpenedFile file;
    OpenSerializedBytes(file, good);
    ASSERT_EQ(file.result, kSerializedFileReadOk);
    dynamic_array<uint8_t> object;
    ASSERT_TRUE(file->ReadObjectBytes(42, object));
    // m_Component count (4 bytes), m_Layer (4), then the name's length.
    PutLittleEndian32At(object, 8, 0x7FFFFFF0u);
    writer.AddObjectBytes(42, writer.AddType(kClassGameObject, file->GetTypeTree(42)), object.data(),
                          object.size());
    dynamic_array<uint8_t> damaged;
    ASSERT_TRUE(writer.Write(damaged));
    EXPECT_EQ(RunInspect("serialized " + Save("damaged.assets", damaged) + " --object 42 --json", output), 1);
    EXPECT_EQ(output, "");
}
