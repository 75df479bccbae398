// The floor for opening a file: its whole contents read into fresh memory, one allocation of
// its size and read() until done, nothing else touched. Prints the wall and CPU seconds from
// before the open to the last byte read, the bytes read and the peak resident size, on one
// line that bench/open_vs_peers.sh reads:
//   wall 0.041 cpu 0.040 bytes 100000000 peak_kb 99412
// Usage: bare_read FILE
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace {

double Seconds(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Closes the file on every way out.
struct Descriptor {
  int fd;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
};

int Fail(const char* what, const char* path) {
  std::fprintf(stderr, "bare_read: %s %s: %s\n", what, path, std::strerror(errno));
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: bare_read FILE\n");
    return 2;
  }
  const char* path = argv[1];
  const double wall0 = Seconds(CLOCK_MONOTONIC);
  const double cpu0 = Seconds(CLOCK_PROCESS_CPUTIME_ID);
  const Descriptor file{open(path, O_RDONLY | O_CLOEXEC)};
  const int fd = file.fd;
  if (fd < 0) return Fail("cannot open", path);
  struct stat info {};
  if (fstat(fd, &info) != 0) return Fail("cannot stat", path);
  const auto size = static_cast<size_t>(info.st_size);
  // One allocation of the file's size, whose pages read() is the first to touch.
  const std::unique_ptr<char, void (*)(void*)> buffer(
      static_cast<char*>(std::malloc(size == 0 ? 1 : size)), std::free);
  if (buffer == nullptr) return Fail("no memory for", path);
  size_t done = 0;
  while (done < size) {
    const ssize_t got = read(fd, buffer.get() + done, size - done);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return Fail("cannot read", path);
    if (got == 0) break;
    done += static_cast<size_t>(got);
  }
  const double cpu = Seconds(CLOCK_PROCESS_CPUTIME_ID) - cpu0;
  const double wall = Seconds(CLOCK_MONOTONIC) - wall0;
  if (done != size) {
    std::fprintf(stderr, "bare_read: %s shrank while read (%zu of %zu bytes)\n", path, done, size);
    return 1;
  }
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("wall %.4f cpu %.4f bytes %zu peak_kb %ld\n", wall, cpu, done, usage.ru_maxrss);
  return 0;
}
