// Saving and loading 10,000 preferences against TinyXML parsing the same file text alone.
#include <benchmark/benchmark.h>

#include <stdlib.h>
#include <unistd.h>

#include <string>
#include <tinyxml.h>

#include "Runtime/Misc/XmlOptions.h"

namespace
{
// Times XML parsing, loading and saving over one shared set of generated preferences. The set is
// built once on first use and stays constant, so each benchmark works on the same data. The
// parse-only pass takes its text from memory, while loading and saving go through one file in a
// temporary folder.
constexpr int kKeys = 10000;

const XmlOptions& Store()
{
    static const XmlOptions s_Store = []
    {
        XmlOptions store;
        for (int i = 0; i < kKeys; ++i)
        {
            const std::string key = "key " + std::to_string(i);
            // The kinds rotate so that the file mixes them: key 0 holds int 0, key 1 a float near
            // 0.333, key 2 a string, key 3 int 21.
            switch (i % 3)
            {
            case 0:
                store.SetInt(key, i * 7);
                break;
            case 1:
                store.SetFloat(key, float(i) / 3.0f);
                break;
            default:
                store.SetString(key, "value of the preference number " + std::to_string(i));
                break;
            }
        }
        return store;
    }();
    return s_Store;
}

const std::string& FilePath()
{
    static const std::string s_Path = []
    {
        // mkdtemp overwrites the X's in place, so this must be a writable array. Its result points
        // into the array and is copied into a string before the array goes away.
        char pattern[] = "/tmp/zelta-prefs-bench-XXXXXX";
        const char* folder = mkdtemp(pattern);
        return std::string(folder != nullptr ? folder : "/tmp") + "/PlayerPrefs";
    }();
    return s_Path;
}

void PlayerPrefs10k_Baseline(benchmark::State& state)
{
    const ZeltaStr text = Store().GetAsString();
    for (auto _ : state)
    {
        TiXmlDocument document;
        document.Parse(text.c_str(), nullptr, TIXML_ENCODING_UTF8);
        benchmark::DoNotOptimize(document.FirstChildElement());
    }
}
BENCHMARK(PlayerPrefs10k_Baseline)->Name("PlayerPrefs10k.Baseline")->Unit(benchmark::kMillisecond);

void PlayerPrefs10k_Load(benchmark::State& state)
{
    // Written before timing, so loading does not depend on the save benchmark having run.
    Store().Save(FilePath().c_str());
    for (auto _ : state)
    {
        XmlOptions options;
        benchmark::DoNotOptimize(options.Load(FilePath().c_str()));
    }
}
BENCHMARK(PlayerPrefs10k_Load)->Name("PlayerPrefs10k.Load")->Unit(benchmark::kMillisecond);

// Includes making the text and the synchronous write to disk that keeps the old file until the new
// one is complete.
void PlayerPrefs10k_Save(benchmark::State& state)
{
    const XmlOptions& store = Store();
    for (auto _ : state)
        benchmark::DoNotOptimize(store.Save(FilePath().c_str()));
}
BENCHMARK(PlayerPrefs10k_Save)->Name("PlayerPrefs10k.Save")->Unit(benchmark::kMillisecond);
} // namespace
