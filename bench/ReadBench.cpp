// Reading a whole file of 100 MB and of 1 GB as the memo takes it (line breaks made CR LF,
// its page found), with CR LF and with LF breaks, against the floor: a bare read of the same
// file into fresh memory. The three take turns in every round, so that what the machine does
// meanwhile (the kernel finding large pages above all) falls on each alike; medians of the
// rounds are given, and their ratios. The files are in the page cache.
// Usage: read_bench [rounds, 9 by default]. Build in Release to read its figures.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "cfgfile/ConfigFile.h"

namespace {

constexpr std::size_t kMB = 1000 * 1000;

// 40-byte lines ended by CR LF or by LF, `size` bytes in all, written once per size and kind.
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

// The floor: one block of the file's size, read into until the end.
std::size_t BareRead(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) std::exit(1);
  const auto size = static_cast<std::size_t>(info.st_size);
  char* block = static_cast<char*>(std::malloc(size));
  std::size_t done = 0;
  while (done < size) {
    const ssize_t got = ::read(fd, block + done, size - done);
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  std::free(block);
  ::close(fd);
  return done;
}

std::size_t ReadText(const std::string& path) {
  cfgfile::SourceFile file(path);
  return file.ReadText(SIZE_MAX).bytes.size();
}

struct Times {
  std::vector<double> wall, cpu;
};

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <class Read>
void Time(Times& times, Read&& read) {
  const auto wall = std::chrono::steady_clock::now();
  const std::clock_t cpu = std::clock();
  if (read() == 0) std::exit(1);
  times.wall.push_back(
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count());
  times.cpu.push_back(double(std::clock() - cpu) * 1000.0 / CLOCKS_PER_SEC);
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::atoi(argv[1]) : 9;
  for (const std::size_t size : {100 * kMB, 1000 * kMB}) {
    const std::string crLf = FileOf(size, true);
    const std::string lf = FileOf(size, false);
    Times floor, withCrLf, withLf;
    for (int round = 0; round < rounds; ++round) {
      Time(floor, [&] { return BareRead(crLf); });
      Time(withCrLf, [&] { return ReadText(crLf); });
      Time(withLf, [&] { return ReadText(lf); });
    }
    const double f = Median(floor.wall);
    const double c = Median(withCrLf.wall);
    const double l = Median(withLf.wall);
    std::printf("%4zu MB, median of %d rounds (ms, wall / CPU):\n", size / kMB, rounds);
    std::printf("  bare read    %7.0f / %7.0f\n", f, Median(floor.cpu));
    std::printf("  CR LF        %7.0f / %7.0f   %.2fx the floor\n", c, Median(withCrLf.cpu), c / f);
    std::printf("  LF           %7.0f / %7.0f   %.2fx the floor, %.2fx CR LF\n", l,
                Median(withLf.cpu), l / f, l / c);
  }
}
