// The frame checksum (EASEL_CHECKSUMS, and the checks a tape keeps) of an 800x600 8-bit page with
// its palette: the XXH3 the library uses against the byte-wise FNV-1a it used before, as the
// reference, on the same page in the same run. The goal is at most 0.05 ms a frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "capture.h"

namespace {

constexpr int kW = 800, kH = 600;

struct Page {
  std::vector<uint8_t> indices;
  easel::palette::Rgb palette[256];
  Page() : indices(static_cast<size_t>(kW) * kH) {
    std::mt19937 rng(11);
    for (uint8_t& v : indices) v = static_cast<uint8_t>(rng() % 5 == 0 ? rng() : 0);
    for (auto& c : palette) {
      c = {static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng()), static_cast<uint8_t>(rng())};
    }
  }
};

const Page& ThePage() {
  static const Page page;
  return page;
}

// The previous checksum: FNV-1a a byte at a time over the indices, then r, g, b of each entry.
uint64_t Fnv1aReference(const Page& p) {
  uint64_t hash = 0xcbf29ce484222325ull;
  auto add = [&hash](uint8_t byte) {
    hash ^= byte;
    hash *= 0x100000001b3ull;
  };
  for (const uint8_t v : p.indices) add(v);
  for (const auto& c : p.palette) add(c.r), add(c.g), add(c.b);
  return hash;
}

void BM_Checksum800x600_Xxh3(benchmark::State& state) {
  const Page& p = ThePage();
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        easel::capture::Checksum(p.indices.data(), p.indices.size(), p.palette));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kW * kH);
}
BENCHMARK(BM_Checksum800x600_Xxh3)->Unit(benchmark::kMicrosecond);

void BM_Checksum800x600_Fnv1aBytewiseBefore(benchmark::State& state) {
  const Page& p = ThePage();
  for (auto _ : state) benchmark::DoNotOptimize(Fnv1aReference(p));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kW * kH);
}
BENCHMARK(BM_Checksum800x600_Fnv1aBytewiseBefore)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
