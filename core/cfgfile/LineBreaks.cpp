#include "cfgfile/LineBreaks.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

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

// Collects the output only once a byte has to be inserted, appending whole runs of the text.
class Output {
 public:
  explicit Output(std::string& text) : text_(text) {}

  // Puts `byte` in front of the text's byte at `position`.
  void Insert(std::size_t position, char byte) {
    if (!started_) {
      // Room for a break in every eighth byte before the string has to grow.
      out_.reserve(text_.size() + text_.size() / 8 + 16);
      sys::PreferLargePages(out_.data(), out_.capacity());
      started_ = true;
    }
    out_.append(text_.data() + copied_, position - copied_);
    out_.push_back(byte);
    copied_ = position;
  }

  std::string Finish() && {
    if (!started_) return std::move(text_);
    out_.append(text_.data() + copied_, text_.size() - copied_);
    return std::move(out_);
  }

 private:
  std::string& text_;
  std::string out_;
  std::size_t copied_ = 0;
  bool started_ = false;
};

// Where the byte `c` next occurs at or after `from`, or `size`.
std::size_t Next(const std::string& text, char c, std::size_t from) {
  const void* found = std::memchr(text.data() + from, c, text.size() - from);
  return found ? static_cast<const char*>(found) - text.data() : text.size();
}

// Deals with the break at `at`; returns where the scan goes on.
std::size_t Break(const std::string& text, std::size_t at, Output& out) {
  if (text[at] == '\n') {
    out.Insert(at, '\r');
    return at + 1;
  }
  if (at + 1 < text.size() && text[at + 1] == '\n') return at + 2;
  out.Insert(at + 1, '\n');
  return at + 1;
}

}  // namespace

std::string NormaliseLineBreaks(std::string text, const LeadBytes& leadBytes) {
  Output out(text);
  const std::size_t size = text.size();
  if (!leadBytes.Any()) {
    // The system's own search finds the next CR and the next LF far faster than a byte loop.
    std::size_t cr = Next(text, '\r', 0);
    std::size_t lf = Next(text, '\n', 0);
    while (cr < size || lf < size) {
      const std::size_t at = std::min(cr, lf);
      const std::size_t resume = Break(text, at, out);
      if (cr < resume) cr = resume < size ? Next(text, '\r', resume) : size;
      if (lf < resume) lf = resume < size ? Next(text, '\n', resume) : size;
    }
    return std::move(out).Finish();
  }
  std::size_t at = 0;
  while (at < size) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (leadBytes.IsLead(byte)) {
      // The byte after a lead byte belongs to its character, whatever it is.
      at += 2;
    } else if (byte == '\r' || byte == '\n') {
      at = Break(text, at, out);
    } else {
      ++at;
    }
  }
  return std::move(out).Finish();
}

}  // namespace cfgfile
