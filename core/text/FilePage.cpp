#include "text/FilePage.h"

#include <cstdint>
#include <cstring>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace text {

void FilePageScan::Feed(std::string_view bytes) {
  // Once both kinds of byte were seen, no later byte changes the page on either system.
  if (AllKnown()) return;
  const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t size = bytes.size();
  std::size_t i = 0;
  while (i < size) {
    if (need_ == 0) {
      // Configuration text is mostly ASCII: sixteen (or eight) bytes at a time while no high
      // bit is set.
#ifdef __SSE2__
      while (i + 16 <= size &&
             _mm_movemask_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + i))) == 0)
        i += 16;
#endif
      constexpr std::uint64_t kHighBits = 0x8080808080808080u;
      for (std::uint64_t word; i + sizeof word <= size; i += sizeof word) {
        std::memcpy(&word, data + i, sizeof word);
        if ((word & kHighBits) != 0) break;
      }
      while (i < size && data[i] < 0x80) ++i;
      if (i == size) break;
      const unsigned char lead = data[i++];
      sawHigh_ = true;
      nextLow_ = 0x80;
      nextHigh_ = 0xBF;
      if (lead >= 0xC2 && lead <= 0xDF) {
        need_ = 1;
      } else if (lead >= 0xE0 && lead <= 0xEF) {
        need_ = 2;
        if (lead == 0xE0) nextLow_ = 0xA0;
        if (lead == 0xED) nextHigh_ = 0x9F;
      } else if (lead >= 0xF0 && lead <= 0xF4) {
        need_ = 3;
        if (lead == 0xF0) nextLow_ = 0x90;
        if (lead == 0xF4) nextHigh_ = 0x8F;
      } else {
        sawInvalid_ = true;
        if (AllKnown()) return;
      }
      continue;
    }
    const unsigned char next = data[i];
    if (next < nextLow_ || next > nextHigh_) {
      // The character is cut short: its bytes so far are invalid, and this one starts anew.
      need_ = 0;
      sawInvalid_ = true;
      if (AllKnown()) return;
      continue;
    }
    ++i;
    nextLow_ = 0x80;
    nextHigh_ = 0xBF;
    if (--need_ == 0) {
      sawValid_ = true;
      if (AllKnown()) return;
    }
  }
}

const CodePage& FilePageScan::Page(const CodePage& system) const {
  const bool invalid = sawInvalid_ || need_ > 0;
  if (system.IsUtf8()) return sawHigh_ && !sawValid_ ? Windows1252() : system;
  return sawHigh_ && !invalid ? Utf8() : system;
}

}  // namespace text
