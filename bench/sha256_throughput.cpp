// SHA-256 throughput of the update's digest (OpenSSL, fed in the 16 KiB pieces that libcurl
// hands over) on a 256 MiB file, beside the system's sha256sum on the same file. The goal: at
// least 0.9 times sha256sum's speed. Both read a file that is already in the page cache.
//   build/sha256_throughput
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "update/digest.hpp"

namespace {
namespace fs = std::filesystem;
constexpr std::size_t kSize = 256u << 20;
constexpr std::size_t kPiece = 16 << 10;

const fs::path& sample_file() {
  static const fs::path file = [] {
    fs::path p = fs::temp_directory_path() / "lumbrex-sha256-bench.bin";
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    std::mt19937_64 random(1);
    std::vector<std::uint64_t> block((1 << 20) / 8);
    for (std::size_t done = 0; done < kSize; done += 1 << 20) {
      for (auto& w : block) w = random();
      out.write(reinterpret_cast<const char*>(block.data()), 1 << 20);
    }
    return p;
  }();
  return file;
}

void BM_UpdateDigest(benchmark::State& state) {
  const fs::path& file = sample_file();
  std::vector<char> piece(kPiece);
  for (auto _ : state) {
    std::FILE* in = std::fopen(file.c_str(), "rb");
    lumbrex::update::Sha256 sha;
    for (std::size_t n; (n = std::fread(piece.data(), 1, piece.size(), in)) > 0;)
      sha.add(std::string_view(piece.data(), n));
    std::fclose(in);
    benchmark::DoNotOptimize(sha.hex());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_UpdateDigest)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sha256sum(benchmark::State& state) {
  std::string cmd = "sha256sum '" + sample_file().string() + "' > /dev/null";
  for (auto _ : state)
    if (std::system(cmd.c_str()) != 0) state.SkipWithError("sha256sum failed");
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kSize));
}
BENCHMARK(BM_Sha256sum)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove(sample_file(), ec);
}
