#pragma once
// A minimal runnable data folder, written with the engine's own classes and serialized file writer:
// the global managers (each slot as local file ID slot + 1), the global assets file with its preload
// data, one scene with a game object, the core assembly; optionally everything packed into the data
// archive. And the run of the real host program on it with the real player library.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "Runtime/BaseClasses/ClassIDs.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectDestruction.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Core/EngineVersion.h"
#include "Runtime/Input/InputManager.h"
#include "Runtime/Input/TimeManager.h"
#include "Runtime/Misc/BuildSettings.h"
#include "Runtime/Misc/GraphicsSettings.h"
#include "Runtime/Misc/PlayerSettings.h"
#include "Runtime/Misc/PreloadData.h"
#include "Runtime/Misc/QualitySettings.h"
#include "Runtime/Misc/RuntimeInitializeOnLoadManager.h"
#include "Runtime/Mono/MonoManager.h"
#include "Runtime/Mono/MonoScript.h"
#include "Runtime/Mono/VudoRuvoviroz.h"
#include "Tests/Runtime/Serialize/SceneFileTestSupport.h"

#ifndef ZELTA_TVHOST_PROGRAM
#define ZELTA_TVHOST_PROGRAM "zelta-tvhost"
#endif
#ifndef ZELTA_PLAYER_LIBRARY
#define ZELTA_PLAYER_LIBRARY "libZeltaPlayer.so"
#endif
#ifndef ZELTA_PLAYER_TEST_GAME_ASSEMBLY
#define ZELTA_PLAYER_TEST_GAME_ASSEMBLY "Assembly-CSharp.dll"
#endif
#ifndef ZELTA_BUILTIN_RESOURCES_PATH
#define ZELTA_BUILTIN_RESOURCES_PATH "BuiltinResources"
#endif
#ifndef ZELTA_ENGINE_ASSEMBLY_PATH
#define ZELTA_ENGINE_ASSEMBLY_PATH "ZeltaEngine.dll"
#endif

struct PlayerRun
{
    int status = -1;    // the host's exit status (Game_Main's result & 0xff)
    std::string output; // standard output and error together
    double seconds = 0.0;

    bool Has(const std::string& text) const { return output.find(text) != std::string::npos; }
};

class PlayerDataFolderTest : public SceneFileTest
{

protected:
    using ManagerEdit = std::function<void(std::vector<std::pair<int64_t, Object*>>&)>;

    std::string AppFolder() const { return Path("app/"); }
    std::string DataFolder() const { return Path("app/resources/Data"); }
    std::string StorageFolder() const { return Path("storage"); }
    std::string DataFile(const std::string& name) const { return "app/resources/Data/" + name; }

    void SetUp() override
    {
        SceneFileTest::SetUp();
        ManagerContextInitializeClasses();
        for (const char* folder :
             {"app", "app/resources", "app/resources/Data", "app/resources/Data/Managed", "storage"})
            ASSERT_EQ(mkdir(Path(folder).c_str(), 0700), 0) << folder;
    }

    // A manager object made as the tools make one for writing: defaults, not woken (a woken manager
    // would act on this process: the script manager would load assemblies).
    template <class T>
    T* MakeObject()
    {
        T* object = ZELTA_NEW(T, kMemBaseObject)(kMemBaseObject, kObjectCreateDefault);
        EXPECT_TRUE(Object::AllocateAndAssignInstanceID(object));
        object->Reset();
        m_Written.push_back(object->GetInstanceID());
        return object;
    }

    // Writes globalgamemanagers with the managers the player needs; `edit` may change the list
    // (local file ID, object) before it is written.
    void WriteGlobalManagers(const ManagerEdit& edit = nullptr)
    {
        BuildSettings* build = MakeObject<BuildSettings>();
        BuildSettings::StringList scenes;
        scenes.push_back("Assets/Scenes/First.scene");
        build->SetScenes(scenes);
        build->SetVersion(kZeltaEngineVersion);
        MonoManager* scripts = MakeObject<MonoManager>();
        MonoManager::AssemblyNames assemblies;
        assemblies.push_back("ZeltaEngine.dll");
        assemblies.push_back("");
        assemblies.push_back("Assembly-CSharp.dll");
        scripts->SetAssemblyNames(assemblies);
        // The image splash (its 4.5 s are what the tests measure); a test may ask for the engine's.
        PlayerSettings* player = MakeObject<PlayerSettings>();
        PlayerSettingsSplashScreen splash = player->GetSplashScreen();
        splash.m_ShowZeltaSplashScreen = false;
        player->SetSplashScreen(splash);
        std::vector<std::pair<int64_t, Object*>> managers = {
            {ManagerContext::kPlayerSettings + 1, player},
            {ManagerContext::kInputManager + 1, MakeObject<InputManager>()},
            {ManagerContext::kTagManager + 1, MakeObject<TagManager>()},
            {ManagerContext::kMonoManager + 1, scripts},
            {ManagerContext::kGraphicsSettings + 1, MakeObject<GraphicsSettings>()},
            {ManagerContext::kTimeManager + 1, MakeObject<TimeManager>()},
            {ManagerContext::kBuildSettings + 1, build},
            {ManagerContext::kQualitySettings + 1, MakeObject<QualitySettings>()},
            {ManagerContext::kRuntimeInitializeOnLoadManager + 1,
             MakeObject<RuntimeInitializeOnLoadManager>()},
        };
        if (edit)
            edit(managers);
        WriteScene(DataFile("globalgamemanagers"), managers);
    }

    void WriteGlobalAssets()
    {
        PreloadData* preload = MakeObject<PreloadData>();
        WriteScene(DataFile("globalgamemanagers.assets"), {{1, preload}});
    }

    // The first scene: one game object "Player" with its transform.
    void WriteFirstScene()
    {
        Transform* root = MakeNode("Player", nullptr, Vector3f(1, 2, 3));
        WriteScene(DataFile("level0"), {{1, &root->GetGameObject()}, {2, root}});
        DestroyObjectHighLevel(&root->GetGameObject(), true);
    }

    // The first scene with the script behaviour "PlayerProbe" (Fixtures/PlayerProbe.cs) on its game
    // object. The script asset goes where games keep theirs: in the global assets (file ID 2, listed
    // in the preload data), loaded before any scene, so a behaviour's script is there when it is read.
    void WriteFirstSceneWithScript()
    {
        Transform* root = MakeNode("Probe", nullptr, Vector3f(0, 0, 0));
        MonoScript* script = MakeObject<MonoScript>();
        script->InitializeAndRegisterScript("PlayerProbe", "PlayerProbe", "", "Assembly-CSharp.dll", false);
        VudoRuvoviroz* behaviour = MakeObject<VudoRuvoviroz>();
        behaviour->SetScript(script);
        root->GetGameObject().AddComponentInternal(behaviour);

        PersistentManager& manager = GetPersistentManager();
        manager.Lock();
        const int32_t assets = manager.InsertPathNameInternal("globalgamemanagers.assets", true);
        manager.GetRemapper().SetupRemapping(script->GetInstanceID(), SerializedObjectIdentifier(assets, 2));
        manager.Unlock();
        WriteScene(DataFile("level0"), {{1, &root->GetGameObject()}, {2, root}, {3, behaviour}},
                   {"globalgamemanagers.assets"});
        manager.Lock();
        manager.GetRemapper().Remove(script->GetInstanceID());
        manager.Unlock();

        PreloadData* preload = MakeObject<PreloadData>();
        PreloadData::AssetList preloaded;
        preloaded.push_back(PPtr<Object>(script));
        preload->SetAssets(preloaded);
        WriteScene(DataFile("globalgamemanagers.assets"), {{1, preload}, {2, script}});
        DestroyObjectHighLevel(&root->GetGameObject(), true);
    }

    // The core assembly, the game's assembly where the script manager reads the game's from, and the
    // built-in resource files the build generated.
    void CopyEngineAssembly()
    {
        CopyAssembly(ZELTA_ENGINE_ASSEMBLY_PATH, "Managed/ZeltaEngine.dll");
        CopyAssembly(ZELTA_PLAYER_TEST_GAME_ASSEMBLY, "Managed/User/Assembly-CSharp.dll");
        std::filesystem::create_directories(Path(DataFile("Resources")));
        for (const char* name : {"zelta default resources", "zelta_builtin_extra"})
        {
            std::ifstream in(std::string(ZELTA_BUILTIN_RESOURCES_PATH) + "/" + name, std::ios::binary);
            ASSERT_TRUE(in.good()) << ZELTA_BUILTIN_RESOURCES_PATH << "/" << name;
            std::ofstream out(Path(DataFile(std::string("Resources/") + name)), std::ios::binary);
            out << in.rdbuf();
        }
    }

    void CopyAssembly(const std::string& from, const std::string& to)
    {
        std::filesystem::create_directories(std::filesystem::path(Path(DataFile(to))).parent_path());
        for (const char* suffix : {"", ".mdb"})
        {
            std::ifstream in(from + suffix, std::ios::binary);
            ASSERT_TRUE(in.good()) << from << suffix;
            std::ofstream out(Path(DataFile(to + suffix)), std::ios::binary);
            out << in.rdbuf();
        }
    }

    void WriteDataFolder(const ManagerEdit& edit = nullptr)
    {
        WriteGlobalManagers(edit);
        WriteGlobalAssets();
        WriteFirstScene();
        CopyEngineAssembly();
    }

    // Packs the data files into "data.zelta3d" with the engine's archive writer.
    void PackDataArchive(const std::vector<std::string>& files)
    {
        std::string command = "cd '" + DataFolder() + "' && '" + PackProgram() + "' data.zelta3d";
        for (const std::string& file : files)
            command += " '" + file + "'";
        command += " >/dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    void TearDown() override
    {
        // By identifier: some went already with the game object they were put on.
        for (int32_t identifier : m_Written)
            if (Object* object = Object::IDToPointer(identifier))
                DestroySingleObject(object);
        m_Written.clear();
        SceneFileTest::TearDown();
    }

    // Runs zelta-tvhost on the application folder with the real player library.
    // In a window: on a private X server of its own (xvfb-run).
    PlayerRun RunPlayer(const std::string& hostArguments, const std::string& playerArguments = "",
                        bool window = false) const
    {
        const std::string log = Path("player.log");
        // Sanitizer builds: the player's Mono keeps data of its own past its clean-up.
        std::string command = std::string("LSAN_OPTIONS=\"$LSAN_OPTIONS:suppressions=") +
                              MonoLeakSuppressions() + "\" " + (window ? "xvfb-run -a '" : "'") +
                              ZELTA_TVHOST_PROGRAM + (window ? "' --window" : "' --headless") +
                              " --player '" + ZELTA_PLAYER_LIBRARY + "' --app '" + AppFolder() +
                              "' --storage '" + StorageFolder() + "' " + hostArguments;
        if (!playerArguments.empty())
            command += " -- " + playerArguments;
        command += " >'" + log + "' 2>&1";
        PlayerRun run;
        const auto start = std::chrono::steady_clock::now();
        const int status = std::system(command.c_str());
        run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        std::ifstream in(log, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        run.output = text.str();
        return run;
    }

private:
    static std::string MonoLeakSuppressions()
    {
        return (std::filesystem::path(__FILE__).parent_path() / "MonoLeaks.supp").string();
    }

    static std::string PackProgram()
    {
        return (std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "Tools" /
                "Pack" / "zelta-pack")
            .string();
    }

    std::vector<int32_t> m_Written;
};
