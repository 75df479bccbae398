// Loading a configuration file into the real window and saving it back, offscreen, for
// files of 1, 10 and 100 MB. The text goes through the text widget, which dominates. The
// file layer alone is measured too, replacing the file and writing it in place.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "ConfigText.h"
#include "Unit1.h"
#include "cfgfile/ConfigFile.h"
#include "ui/Application.h"

namespace {

constexpr std::size_t kMB = 1000 * 1000;

std::filesystem::path Folder() {
  static const std::filesystem::path folder = [] {
    char pattern[] = "/tmp/tarnwick-bench-XXXXXX";
    return std::filesystem::path(mkdtemp(pattern));
  }();
  return folder;
}

// The same text with LF breaks alone, which loading makes CR LF.
std::string WithLfOnly(const std::string& text) {
  std::string lf;
  lf.reserve(text.size());
  for (const char c : text)
    if (c != '\r') lf += c;
  return lf;
}

void LoadFile(benchmark::State& state, bool lfOnly) {
  const std::size_t size = std::size_t(state.range(0)) * kMB;
  const std::filesystem::path path = Folder() / "load.cfg";
  std::ofstream(path, std::ios::binary)
      << (lfOnly ? WithLfOnly(ConfigText(size)) : ConfigText(size));
  TForm1 form;
  for (auto _ : state) {
    form.Load(path);
    benchmark::DoNotOptimize(form.Memo1->IsEmpty());
    state.PauseTiming();
    form.Memo1->Clear();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}

void Load(benchmark::State& state) { LoadFile(state, false); }
void LoadLfOnly(benchmark::State& state) { LoadFile(state, true); }

void Save(benchmark::State& state) {
  const std::size_t size = std::size_t(state.range(0)) * kMB;
  const std::filesystem::path path = Folder() / "save.cfg";
  TForm1 form;
  form.Memo1->SetText(ConfigText(size));
  for (auto _ : state) form.Save(path);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}

// The file layer alone writing the same bytes from one string: what a save through the
// window should cost, since the window hands over its text's pieces without a copy.
void SaveFileLayer(benchmark::State& state) {
  const std::size_t size = std::size_t(state.range(0)) * kMB;
  const std::filesystem::path path = Folder() / "save.cfg";
  const std::string text = ConfigText(size);
  for (auto _ : state) cfgfile::Save(path, text);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}

// The same over a file with a second name, which a save writes in place.
void SaveFileLayerInPlace(benchmark::State& state) {
  const std::size_t size = std::size_t(state.range(0)) * kMB;
  const std::filesystem::path path = Folder() / "in-place.cfg";
  const std::filesystem::path other = Folder() / "in-place-other.cfg";
  std::filesystem::remove(path);
  std::filesystem::remove(other);
  std::ofstream(path, std::ios::binary) << "old";
  std::filesystem::create_hard_link(path, other);
  const std::string text = ConfigText(size);
  for (auto _ : state) cfgfile::Save(path, text);
  state.SetBytesProcessed(std::int64_t(state.iterations()) * std::int64_t(size));
}

BENCHMARK(Load)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LoadLfOnly)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Save)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SaveFileLayer)->Arg(1)->Arg(10)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SaveFileLayerInPlace)
    ->Arg(1)
    ->Arg(10)
    ->Arg(100)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  Application->Initialize();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  Application->Shutdown();
  std::filesystem::remove_all(Folder());
  return 0;
}
