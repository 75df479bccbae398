#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "text/CodePage.h"

// Line breaks of a configuration text: CR LF, a CR alone and a LF alone each count as one
// break and become CR LF; LF CR is two breaks. In a double-byte code page a lead byte and the
// byte after it are one character, so a 13 or 10 in second position is not a break.
namespace cfgfile {

// Which bytes start a two-byte character in a code page.
class LeadBytes {
 public:
  // No lead bytes: UTF-8 and the single-byte pages.
  LeadBytes() = default;
  // The lead bytes of `page`.
  explicit LeadBytes(const text::CodePage& page);

  // Double-byte pages: Shift_JIS (932), GBK (936), Korean (949), Big5 (950).
  static LeadBytes ShiftJis();
  static LeadBytes Gbk();
  static LeadBytes Korean();
  static LeadBytes Big5();

  bool IsLead(unsigned char byte) const { return table_[byte]; }
  bool Any() const { return any_; }

 private:
  void Mark(unsigned char first, unsigned char last);

  std::array<bool, 256> table_{};
  bool any_ = false;
};

// The text with every line break made CR LF. Text that already has only CR LF breaks comes
// back as it was, without a copy. Otherwise, where the string's capacity has room for the
// added bytes, the breaks are made in its own block, with no second copy of the text.
std::string NormaliseLineBreaks(std::string text, const LeadBytes& leadBytes);

// The same for a text with no lead bytes that comes a part at a time, as it is read: each part
// is appended to `out` with its breaks made CR LF, so that the text is written once, into its
// final block, however its breaks end. A CR that ends a part is settled by the next part's
// first byte, or by Finish.
class LineBreakStream {
 public:
  void Append(std::string_view part, std::string& out);
  void Finish(std::string& out);

 private:
  bool afterCr_ = false;     // the last byte appended is a CR whose LF is not known yet
  bool madeBreaks_ = false;  // the last part written had breaks to make
  // Where a part with breaks to make is written first, so that `out` takes it in one append.
  std::unique_ptr<char[]> scratch_;
  std::size_t scratchSize_ = 0;
};

}  // namespace cfgfile
