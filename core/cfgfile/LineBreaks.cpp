#include "cfgfile/LineBreaks.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string_view>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "sys/Memory.h"

namespace cfgfile {

LeadBytes::LeadBytes(const text::CodePage& page) {
  for (unsigned byte = 0; byte < table_.size(); ++byte) {
    if (page.IsLeadByte(static_cast<unsigned char>(byte))) {
      table_[byte] = true;
      any_ = true;
    }
  }
}

LeadBytes LeadBytes::ShiftJis() {
  LeadBytes lead;
  lead.Mark(0x81, 0x9F);
  lead.Mark(0xE0, 0xFC);
  return lead;
}

LeadBytes LeadBytes::Gbk() {
  LeadBytes lead;
  lead.Mark(0x81, 0xFE);
  return lead;
}

// The Korean page and Big5 lead with the same bytes as GBK: 0x81 to 0xFE.
LeadBytes LeadBytes::Korean() { return Gbk(); }
LeadBytes LeadBytes::Big5() { return Gbk(); }

void LeadBytes::Mark(unsigned char first, unsigned char last) {
  // An unsigned loop variable, so that a range ending at 0xFF still stops.
  for (unsigned byte = first; byte <= last; ++byte) {
    table_[byte] = true;
    any_ = true;
  }
}

namespace {

// Where the byte `c` next occurs at or after `from`, or `size`.
std::size_t Next(std::string_view text, char c, std::size_t from) {
  const void* found = std::memchr(text.data() + from, c, text.size() - from);
  return found ? static_cast<const char*>(found) - text.data() : text.size();
}

// Deals with the break at `at`; returns where the scan goes on.
template <class Insert>
std::size_t Break(std::string_view text, std::size_t at, Insert& insert) {
  if (text[at] == '\n') {
    insert(at, '\r');
    return at + 1;
  }
  if (at + 1 < text.size() && text[at + 1] == '\n') return at + 2;
  insert(at + 1, '\n');
  return at + 1;
}

// Calls insert(position, byte), in order, for each byte that must go in front of
// text[position] (or at its end) for every break to be CR LF. Nothing at or after `position`
// has been read when it is called, apart from the byte just after a CR.
template <class Insert>
void FindInsertions(std::string_view text, const LeadBytes& leadBytes, Insert&& insert) {
  const std::size_t size = text.size();
  if (!leadBytes.Any()) {
    // The system's own search finds the next CR and the next LF far faster than a byte loop.
    std::size_t cr = Next(text, '\r', 0);
    std::size_t lf = Next(text, '\n', 0);
    while (cr < size || lf < size) {
      const std::size_t at = std::min(cr, lf);
      const std::size_t resume = Break(text, at, insert);
      if (cr < resume) cr = resume < size ? Next(text, '\r', resume) : size;
      if (lf < resume) lf = resume < size ? Next(text, '\n', resume) : size;
    }
    return;
  }
  std::size_t at = 0;
  while (at < size) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (leadBytes.IsLead(byte)) {
      // The byte after a lead byte belongs to its character, whatever it is.
      at += 2;
    } else if (byte == '\r' || byte == '\n') {
      at = Break(text, at, insert);
    } else {
      ++at;
    }
  }
}

// How many bytes FindInsertions puts in where no byte leads. Each pair of neighbours misses one
// exactly when a CR is not followed by an LF or an LF does not follow a CR; the ends add an LF
// first and a CR last. Sixteen pairs at a time where the processor has the vector
// instructions for it (every x86-64 one): a byte loop runs at a fraction of memory's speed.
std::size_t CountInsertions(std::string_view text) {
  if (text.empty()) return 0;
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t last = text.size() - 1;
  std::size_t count = (bytes[0] == '\n') + (bytes[last] == '\r');
  std::size_t i = 0;
#ifdef __SSE2__
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i zero = _mm_setzero_si128();
  while (i + 16 <= last) {
    // Each lane counts its pairs up to 255 times, then the lanes are added up.
    __m128i lanes = zero;
    for (int round = 0; round < 255 && i + 16 <= last; ++round, i += 16) {
      const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i));
      const __m128i next = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes + i + 1));
      // A lane is all ones (minus one) where a pair misses a byte.
      lanes =
          _mm_sub_epi8(lanes, _mm_xor_si128(_mm_cmpeq_epi8(here, cr), _mm_cmpeq_epi8(next, lf)));
    }
    const __m128i sums = _mm_sad_epu8(lanes, zero);
    count += static_cast<std::size_t>(_mm_cvtsi128_si32(sums)) +
             static_cast<std::size_t>(_mm_extract_epi16(sums, 4));
  }
#endif
  for (; i < last; ++i)
    count += static_cast<std::size_t>((bytes[i] == '\r') != (bytes[i + 1] == '\n'));
  return count;
}

// Writes `text` (no lead bytes) to `out` with every break made CR LF, a CR at its very end
// taken as alone; returns the end of what was written. `out` has room for the text, the bytes
// CountInsertions adds, and kWriteSlack more: sixteen bytes are copied at a time, and those
// past the next break are written again after it.
constexpr std::size_t kWriteSlack = 32;

char* WriteWithCrLf(std::string_view text, char* out) {
  const char* in = text.data();
  const char* const end = in + text.size();
#ifdef __SSE2__
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
#endif
  while (in < end) {
#ifdef __SSE2__
    if (end - in >= 32) {
      const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
      const auto crs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, cr)));
      const auto lfs = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, lf)));
      if (crs == 0 && (lfs & (lfs - 1)) == 0) {
        // No break, or one LF alone (no CR is left before a block): the block goes out with a
        // CR before its LF, with no branch on where that is, as text with LF ends wants.
        const unsigned at = static_cast<unsigned>(__builtin_ctz(lfs | 0x10000u));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
        out[at] = '\r';
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + at + 1),
                         _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + at)));
        in += 16;
        out += 16 + (at < 16);
        continue;
      }
      // Up to the first break as it is; the break is dealt with below.
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out), block);
      const int before = __builtin_ctz(crs | lfs);
      in += before;
      out += before;
    }
#endif
    const char byte = *in++;
    if (byte == '\r' || byte == '\n') {
      *out++ = '\r';
      *out++ = '\n';
      if (byte == '\r' && in < end && *in == '\n') ++in;
    } else {
      *out++ = byte;
    }
  }
  return out;
}

}  // namespace

// The breaks are counted first; a text that needs nothing is given back as it is. Where the
// string has room for the added bytes, the text moves to the end of its block and is written
// again from the front with the breaks made whole: the writing never overtakes the reading,
// so the one block serves both. Otherwise it is written into a new block of the final size.
std::string NormaliseLineBreaks(std::string text, const LeadBytes& leadBytes) {
  std::size_t added = 0;
  if (leadBytes.Any())
    FindInsertions(text, leadBytes, [&added](std::size_t, char) { ++added; });
  else
    added = CountInsertions(text);
  if (added == 0) return text;
  const std::size_t size = text.size();
  std::string grown;
  std::string_view source;
  char* out = nullptr;
  if (text.capacity() - size >= added) {
    text.resize(size + added);
    out = text.data();
    std::memmove(out + added, out, size);
    source = std::string_view(out + added, size);
  } else {
    grown.reserve(size + added);
    sys::PreferLargePages(grown.data(), grown.capacity());
    grown.resize(size + added);
    out = grown.data();
    source = text;
  }
  std::size_t read = 0;
  const auto copyUpTo = [&](std::size_t position) {
    // In place the runs overlap once the writing nears the reading: memmove, not memcpy.
    std::memmove(out, source.data() + read, position - read);
    out += position - read;
    read = position;
  };
  FindInsertions(source, leadBytes, [&](std::size_t position, char byte) {
    copyUpTo(position);
    *out++ = byte;
  });
  copyUpTo(size);
  return grown.empty() ? std::move(text) : std::move(grown);
}

void LineBreakStream::Append(std::string_view part, std::string& out) {
  if (part.empty()) return;
  if (afterCr_) {
    afterCr_ = false;
    // The LF that ends this CR, or the one it lacks.
    out.push_back('\n');
    if (part.front() == '\n') part.remove_prefix(1);
  }
  const bool endsInCr = !part.empty() && part.back() == '\r';
  const std::string_view body = part.substr(0, part.size() - endsInCr);
  // A text whose last part had breaks to make most likely has them in this one too: it is
  // written at once, into room for the most it can become, without counting them first.
  const std::size_t added = madeBreaks_ ? body.size() : CountInsertions(body);
  if (added == 0) {
    out.append(body);
  } else {
    const std::size_t room = body.size() + added + kWriteSlack;
    if (scratchSize_ < room) {
      // Left as it comes: every byte of it is written before it is read.
      scratch_.reset(new char[room]);
      scratchSize_ = room;
    }
    const std::size_t size =
        static_cast<std::size_t>(WriteWithCrLf(body, scratch_.get()) - scratch_.get());
    madeBreaks_ = size != body.size();
    out.append(scratch_.get(), size);
  }
  if (endsInCr) {
    out.push_back('\r');
    afterCr_ = true;
  }
}

void LineBreakStream::Finish(std::string& out) {
  if (afterCr_) out.push_back('\n');
  afterCr_ = false;
}

}  // namespace cfgfile
