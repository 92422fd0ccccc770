// Benchmarks are named "Group.Variant" (Google Benchmark may append "/arguments"). The variant
// "Baseline" is the raw floor of its group; after the usual table, every other variant of the group
// with the same arguments is printed as a ratio of its time to the baseline's. Shared machines make
// absolute times meaningless; a ratio measured in the same run is what the goals are stated in.
// Each benchmark runs several times (kDefaultRepetitions unless --benchmark_repetitions says
// otherwise) and the ratio is taken between the best repetitions: other load on the machine only
// ever makes a run slower, so the fastest one is the closest to the code's own cost.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int kDefaultRepetitions = 5;

struct Key
{
    std::string group;
    std::string variant;
    std::string arguments;
};

Key SplitName(const std::string& name)
{
    Key key;
    const size_t slash = name.find('/');
    const std::string head = name.substr(0, slash);
    key.arguments = slash == std::string::npos ? "" : name.substr(slash);
    // Repetitions set at registration and the timing mode show in the name; they say nothing about
    // what is measured, and a variant timed in real time still compares with its baseline.
    for (const char* tag : {"/repeats:", "/real_time"})
    {
        const size_t at = key.arguments.find(tag);
        if (at == std::string::npos)
            continue;
        const size_t end = key.arguments.find('/', at + 1);
        key.arguments.erase(at, end == std::string::npos ? std::string::npos : end - at);
    }
    const size_t dot = head.rfind('.');
    key.group = dot == std::string::npos ? head : head.substr(0, dot);
    key.variant = dot == std::string::npos ? "" : head.substr(dot + 1);
    return key;
}

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
        {
            if (run.run_type != Run::RT_Iteration || run.error_occurred)
                continue;
            const std::string name = run.benchmark_name();
            const double time = run.GetAdjustedRealTime();
            auto found = m_Best.find(name);
            if (found == m_Best.end())
            {
                m_Order.push_back(name);
                m_Best[name] = time;
            }
            else if (time < found->second)
                found->second = time;
            ++m_Runs[name];
        }
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        std::map<std::string, double> baselines;
        for (const std::string& name : m_Order)
        {
            const Key key = SplitName(name);
            if (key.variant == "Baseline")
                baselines[key.group + key.arguments] = m_Best[name];
        }
        std::printf("\nRatios to the baseline of each group (best time / best baseline time, lower is "
                    "faster; repetitions in brackets):\n");
        for (const std::string& name : m_Order)
        {
            const Key key = SplitName(name);
            if (key.variant == "Baseline")
                continue;
            auto base = baselines.find(key.group + key.arguments);
            if (base == baselines.end() || base->second <= 0.0)
                std::printf("  %-60s (no baseline in this run)\n", name.c_str());
            else
                std::printf("  %-60s %8.2fx  [%d]\n", name.c_str(), m_Best[name] / base->second,
                            m_Runs[name]);
        }
        std::fflush(stdout);
    }

private:
    std::vector<std::string> m_Order;
    std::map<std::string, double> m_Best;
    std::map<std::string, int> m_Runs;
};

bool HasOption(int argc, char** argv, const char* option)
{
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], option, std::strlen(option)) == 0)
            return true;
    return false;
}
} // namespace

int main(int argc, char** argv)
{
    std::vector<char*> arguments(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=" + std::to_string(kDefaultRepetitions);
    if (!HasOption(argc, argv, "--benchmark_repetitions"))
        arguments.push_back(repetitions.data());
    // The ratios need every repetition; aggregates alone would leave nothing to take the best of.
    if (HasOption(argc, argv, "--benchmark_report_aggregates_only") ||
        HasOption(argc, argv, "--benchmark_display_aggregates_only"))
    {
        std::fprintf(stderr, "The ratio report needs every repetition: run without *_aggregates_only.\n");
        return 1;
    }
    argc = int(arguments.size());
    arguments.push_back(nullptr);
    argv = arguments.data();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
