#pragma once

#include <cstddef>

namespace sys {

// Asks the system to back a large block, not yet touched, with large pages where it can.
// Touching fresh memory page by page dominates reading a large file otherwise; a hint only,
// which changes nothing of what the block holds and may be ignored.
void PreferLargePages(void* block, std::size_t size);

// Room set aside for when memory runs short. Under a limit of address space (a 32-bit
// process, `ulimit -v`) the toolkit still needs room of its own to show a dialog or the
// failure report: its threads' stacks and heap. The reserve holds that much address space,
// and no memory, from the start. It is given back while a dialog, the failure report or a
// save runs, and when an allocation through `new` fails where no guard of the program can
// report it (a toolkit's thread, the toolkit's own work between handlers); it is taken again
// once the room is there. Held in blocks, so that it comes back in part where only part of
// the room is free.
inline constexpr std::size_t kReserveBlockBytes = std::size_t{2} << 20;
inline constexpr std::size_t kReserveBlocks = 16;
inline constexpr std::size_t kReserveBytes = kReserveBlocks * kReserveBlockBytes;

// The program's rules for memory, set once at start before any thread: every thread
// allocates from one heap (a heap per thread would set 64 MiB of address space aside for
// each), the reserve is taken, and `new` draws on it where it fails outside the guards.
void PrepareMemory();
// The part of the reserve held now, in bytes.
std::size_t ReserveHeld() noexcept;
// Takes the reserve again, in full or as much as the room allows. Safe on any thread.
void TakeReserve() noexcept;
// Gives the whole reserve back to the system; false when none of it was held. Safe on any
// thread.
bool ReleaseReserve() noexcept;

// While one lives on a thread, an allocation through `new` that fails there throws at once:
// the guard around the code reports it, and the reserve stays for the dialogs. The outermost
// one takes the reserve again at its end where it was given back.
class AllocationGuard {
 public:
  AllocationGuard() noexcept;
  ~AllocationGuard();
  AllocationGuard(const AllocationGuard&) = delete;
  AllocationGuard& operator=(const AllocationGuard&) = delete;

 private:
  int outer_;
};

// Gives the reserve back for its life (a dialog, the failure report, a save); the code it
// covers runs outside every guard. The outermost one takes the reserve again at its end.
class ReserveGivenBack {
 public:
  ReserveGivenBack() noexcept;
  ~ReserveGivenBack();
  ReserveGivenBack(const ReserveGivenBack&) = delete;
  ReserveGivenBack& operator=(const ReserveGivenBack&) = delete;

 private:
  int guards_;
};

namespace detail {
// Address space without memory behind it, and its return: the platform's part.
void* MapAddressSpace(std::size_t size) noexcept;
void UnmapAddressSpace(void* block, std::size_t size) noexcept;
// Every thread allocates from the one heap.
void UseOneHeap() noexcept;
}  // namespace detail

}  // namespace sys
