// The name search with 1,000 taken variants on disk: "report.pdf" and "report (1).pdf" to
// "report (1000).pdf" exist, so every search tests 1,001 names and chooses "report (1001).pdf".

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/app_state.h"
#include "app/downloads.h"

namespace {

namespace fs = std::filesystem;

void BM_NameSearchPast1000TakenNames(benchmark::State& state) {
  char pattern[] = "/tmp/vellumo-name-bench-XXXXXX";
  if (::mkdtemp(pattern) == nullptr) {
    state.SkipWithError("no temporary folder");
    return;
  }
  const fs::path folder = pattern;
  std::ofstream(folder / "report.pdf") << "x";
  for (int n = 1; n <= 1000; ++n)
    std::ofstream(folder / ("report (" + std::to_string(n) + ").pdf")) << "x";
  const vellumo::app::DownloadRegistry registry;
  for (auto _ : state) {
    auto chosen = vellumo::app::choose_download_path(registry, folder.string(), "report.pdf");
    if (!chosen || fs::path(*chosen).filename() != "report (1001).pdf") {
      state.SkipWithError("unexpected choice");
      break;
    }
  }
  fs::remove_all(folder);
}
BENCHMARK(BM_NameSearchPast1000TakenNames)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
