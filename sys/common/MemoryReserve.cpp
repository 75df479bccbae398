// The reserve of address space and the rule of `new` when memory runs short; the platform's
// part is in linux/Memory.cpp and win32/Memory.cpp.
#include <array>
#include <atomic>
#include <new>

#include "sys/Memory.h"

namespace sys {

namespace {

std::array<std::atomic<void*>, kReserveBlocks> reserve{};
// Guards around the code running on this thread.
thread_local int guards = 0;
// Scopes that have given the reserve back, on any thread.
std::atomic<int> givenBack{0};

// Outside the guards, a failed allocation draws on the reserve and is tried again; inside one,
// or with nothing left to give, it fails.
void AllocationFailed() {
  if (guards > 0 || !ReleaseReserve()) throw std::bad_alloc();
}

}  // namespace

void PrepareMemory() {
  detail::UseOneHeap();
  TakeReserve();
  std::set_new_handler(AllocationFailed);
}

std::size_t ReserveHeld() noexcept {
  std::size_t held = 0;
  for (const auto& block : reserve)
    if (block.load()) held += kReserveBlockBytes;
  return held;
}

void TakeReserve() noexcept {
  for (auto& block : reserve) {
    if (block.load()) continue;
    void* taken = detail::MapAddressSpace(kReserveBlockBytes);
    if (!taken) return;
    void* none = nullptr;
    if (!block.compare_exchange_strong(none, taken))
      detail::UnmapAddressSpace(taken, kReserveBlockBytes);
  }
}

bool ReleaseReserve() noexcept {
  bool released = false;
  for (auto& block : reserve) {
    if (void* held = block.exchange(nullptr)) {
      detail::UnmapAddressSpace(held, kReserveBlockBytes);
      released = true;
    }
  }
  return released;
}

AllocationGuard::AllocationGuard() noexcept : outer_(guards++) {}

AllocationGuard::~AllocationGuard() {
  --guards;
  if (outer_ == 0 && givenBack.load() == 0) TakeReserve();
}

ReserveGivenBack::ReserveGivenBack() noexcept : guards_(guards) {
  guards = 0;
  ++givenBack;
  ReleaseReserve();
}

ReserveGivenBack::~ReserveGivenBack() {
  guards = guards_;
  if (--givenBack == 0) TakeReserve();
}

}  // namespace sys
