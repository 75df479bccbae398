// Reading a whole file of 100 MB and 1 GB as the memo takes it (line breaks made CR LF, its
// page found), with CR LF and with LF breaks, against the floor: a bare read of the same file
// into fresh memory. The files are in the page cache; every round takes fresh memory, as an
// open does. Build in Release to read its figures.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "cfgfile/ConfigFile.h"

namespace {

constexpr std::size_t kMB = 1000 * 1000;

// 40-byte lines ended by `lineBreak`, `size` bytes in all, written once per size and kind.
std::string FileOf(std::size_t size, bool crLf) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() /
      ("tarnwick-read-bench-" + std::to_string(size / kMB) + (crLf ? "-crlf.cfg" : "-lf.cfg"));
  if (std::filesystem::exists(path) && std::filesystem::file_size(path) == size)
    return path.string();
  std::ofstream out(path, std::ios::binary);
  std::string line(40, 'x');
  line.replace(0, 6, "key = ");
  if (crLf)
    line.replace(38, 2, "\r\n");
  else
    line[39] = '\n';
  for (std::size_t done = 0; done < size; done += line.size()) out << line;
  return path.string();
}

void BareRead(benchmark::State& state) {
  const std::string path = FileOf(std::size_t(state.range(0)) * kMB, true);
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    struct stat info {};
    ::fstat(fd, &info);
    const auto size = static_cast<std::size_t>(info.st_size);
    char* block = static_cast<char*>(std::malloc(size));
    std::size_t done = 0;
    while (done < size) {
      const ssize_t got = ::read(fd, block + done, size - done);
      if (got <= 0) break;
      done += static_cast<std::size_t>(got);
    }
    benchmark::DoNotOptimize(block);
    std::free(block);
    ::close(fd);
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0) * std::int64_t(kMB));
}

void ReadText(benchmark::State& state, bool crLf) {
  const std::string path = FileOf(std::size_t(state.range(0)) * kMB, crLf);
  for (auto _ : state) {
    cfgfile::SourceFile file(path);
    cfgfile::SourceFile::Text text = file.ReadText(SIZE_MAX);
    benchmark::DoNotOptimize(text.bytes.data());
  }
  state.SetBytesProcessed(std::int64_t(state.iterations()) * state.range(0) * std::int64_t(kMB));
}

void ReadTextCrLf(benchmark::State& state) { ReadText(state, true); }
void ReadTextLf(benchmark::State& state) { ReadText(state, false); }

}  // namespace

BENCHMARK(BareRead)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadTextCrLf)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ReadTextLf)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
