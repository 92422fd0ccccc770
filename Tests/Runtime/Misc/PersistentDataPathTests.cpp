/*
 * Checks how the product name turns into a storage folder, and how player preferences move between
 * memory and the file in that folder. The fixture makes a temporary directory and puts its own
 * player settings into the manager slot, because the paths depend on the product name set there.
 * The preference store is shared by the process, so the sync test first looks at whether it
 * already holds changes.
 */
#include "Runtime/Misc/PersistentDataPath.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/stat.h>

#include <string>

#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/Misc/PlayerPrefs.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/XmlOptions.h"
#include "Tests/Runtime/BaseClasses/LogCapture.h"
#include "Tests/Runtime/BaseClasses/ObjectTestSupport.h"

namespace
{
class PersistentDataPathTest : public testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModelForTests();
        // mkdtemp writes the final name over the X characters, so this must be a writable array,
        // and it is copied after the call.
        char pattern[] = "/tmp/zelta-storage-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Storage = pattern;
        m_Settings = CreateObjectFromCode<PlayerSettings>(kAwakeDefault);
        m_Previous = GetManagerFromContext(ManagerContext::kPlayerSettings);
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, m_Settings);
    }
    void TearDown() override
    {
        // The slot is restored before the settings are destroyed, so that it does not point to a
        // dead object in between.
        SetManagerPtrInContext(ManagerContext::kPlayerSettings, m_Previous);
        DestroySingleObject(m_Settings);
        SetAppStoragePath("");
        const std::string command = "rm -rf '" + m_Storage + "'";
        EXPECT_EQ(system(command.c_str()), 0);
    }

    std::string m_Storage;
    PlayerSettings* m_Settings = nullptr;
    Object* m_Previous = nullptr;
};

// The product name comes from the game's data and used to become part of the path unchanged.
TEST_F(PersistentDataPathTest, TheProductNameBecomesOneSafeFolderName)
{
    // Separators and control characters each become one underscore, and a name of just "." or ".."
    // has its dots replaced too. The embedded null needs the explicit length 4, or the string
    // would end after "a". Names are cut at 255 characters.
    const std::pair<std::string, std::string> cases[] = {
        {"My Game", "My Game"},
        {"../../../etc", ".._.._.._etc"},
        {"..", "__"},
        {".", "_"},
        {"a/b\\c", "a_b_c"},
        {std::string("a\0b\x01", 4), "a_b_"},
        {std::string(300, 'n'), std::string(255, 'n')},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(std::string(MakeSafePathComponent(c.first).c_str()), c.second) << c.first;

    SetAppStoragePath(m_Storage);
    m_Settings->SetProductName("../../escape");
    EXPECT_EQ(std::string(GetPersistentDataPath().c_str()), m_Storage + "/_persist/.._.._escape");
    const std::string folder = GetAppSpecificPersistentDataPath().c_str();
    struct stat info;
    // The storage directory was created empty for this test, so the folder exists only if the
    // calls above made it.
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
}

TEST_F(PersistentDataPathTest, SyncReadsUntilTheFirstChangeThenWrites)
{
    SetAppStoragePath("");
    {
        LogCapture log;
        EXPECT_FALSE(PlayerPrefs::Sync());
        EXPECT_TRUE(log.Contains("Unable to synchronize player prefs"));
    }
    SetAppStoragePath(m_Storage);
    m_Settings->SetProductName("Sync Test");
    const std::string path = PlayerPrefs::GetPath().c_str();
    EXPECT_EQ(path, m_Storage + "/_persist/Sync Test/PlayerPrefs");
    // A separate object writes the file, so the value can reach the shared store only by being
    // read from disk.
    XmlOptions file;
    file.SetInt("from file", 11);
    ASSERT_TRUE(file.Save(path.c_str()));

    XmlOptions& store = PlayerPrefs::GetStore();
    // If an earlier test changed the store, Sync would write instead of read, so reading is
    // checked only for an unmodified store.
    if (!store.GetModified())
    {
        EXPECT_TRUE(PlayerPrefs::Sync());
        EXPECT_EQ(PlayerPrefs::GetInt("from file"), 11);
    }
    // This change marks the store as modified, which turns the next Sync into a write.
    PlayerPrefs::SetInt("from memory", 12);
    EXPECT_TRUE(PlayerPrefs::Sync());
    XmlOptions written;
    ASSERT_TRUE(written.Load(path.c_str()));
    EXPECT_EQ(written.GetInt("from memory", 0), 12);

    SetGlobalBoolPreference("flag", true);
    EXPECT_TRUE(GetGlobalBoolPreference("flag", false));
    // A text that is neither yes nor no counts as no value, so the caller's default comes back
    // both ways.
    SetGlobalPreference("flag", "maybe");
    EXPECT_TRUE(GetGlobalBoolPreference("flag", true));
    EXPECT_FALSE(GetGlobalBoolPreference("flag", false));
    SetGlobalBoolPreference("flag", false);
    EXPECT_EQ(std::string(GetGlobalPreference("flag").c_str()), "no");

    static std::vector<bool> s_Calls;
    s_Calls.clear();
    PlayerPrefs::s_DeleteAllCallback.Register([](bool after) { s_Calls.push_back(after); });
    PlayerPrefs::ScriptDeleteAll();
    PlayerPrefs::s_DeleteAllCallback.Clear();
    // The callback runs twice, with false first and then with true.
    EXPECT_EQ(s_Calls, (std::vector<bool>{false, true}));
    EXPECT_FALSE(PlayerPrefs::HasKey("from memory"));
    // Reading the file again shows that the deletion reached the disk and not just the store.
    XmlOptions emptied;
    ASSERT_TRUE(emptied.Load(path.c_str()));
    EXPECT_TRUE(emptied.GetValues().empty());
}
} // namespace
