// CPU block decoding of a 512 x 512 image: the player's decoders against libsquish's
// DecompressImage for DXT1 and DXT5 (items are pixels: MPix/s in the table). Debian's libsquish
// spreads DecompressImage over OpenMP threads; the baseline is held to one thread, as the player's
// decoder runs on one.
#include <benchmark/benchmark.h>

#include <squish.h>
#include <vector>

#include "Runtime/Graphics/ImageDecoders/BlockDecoders.h"

// libgomp is loaded with libsquish; its thread-count setting is called without its header.
extern "C" void omp_set_num_threads(int count);

namespace
{
constexpr int kSize = 512;

const std::vector<uint8_t>& Blocks(int flags)
{
    static std::vector<uint8_t> dxt1, dxt5;
    std::vector<uint8_t>& blocks = flags == squish::kDxt1 ? dxt1 : dxt5;
    if (blocks.empty())
    {
        std::vector<uint8_t> rgba(size_t(kSize) * kSize * 4);
        for (size_t i = 0; i < rgba.size(); ++i)
            rgba[i] = uint8_t((i * 2654435761u) >> 24);
        blocks.resize(size_t(squish::GetStorageRequirements(kSize, kSize, flags)));
        // Fast compression: the blocks only need to be valid, not good.
        squish::CompressImage(rgba.data(), kSize, kSize, blocks.data(), flags | squish::kColourRangeFit);
    }
    return blocks;
}

template <int kFlags>
void Squish(benchmark::State& state)
{
    const std::vector<uint8_t>& blocks = Blocks(kFlags);
    std::vector<uint8_t> out(size_t(kSize) * kSize * 4);
    omp_set_num_threads(1);
    for (auto _ : state)
    {
        squish::DecompressImage(out.data(), kSize, kSize, blocks.data(), kFlags);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}

template <int kFlags, int kFormat>
void Zelta(benchmark::State& state)
{
    const std::vector<uint8_t>& blocks = Blocks(kFlags);
    std::vector<uint8_t> out(size_t(kSize) * kSize * 4);
    for (auto _ : state)
    {
        DecompressTextureLevel(kFormat, blocks.data(), blocks.size(), kSize, kSize, out.data());
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSize * kSize);
}
} // namespace

BENCHMARK(Squish<squish::kDxt1>)->Name("DecodeDXT1.Baseline")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK((Zelta<squish::kDxt1, 10>))
    ->Name("DecodeDXT1.Zelta")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5);
BENCHMARK(Squish<squish::kDxt5>)->Name("DecodeDXT5.Baseline")->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK((Zelta<squish::kDxt5, 12>))
    ->Name("DecodeDXT5.Zelta")
    ->Unit(benchmark::kMicrosecond)
    ->Repetitions(5);
