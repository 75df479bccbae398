#pragma once

#include <array>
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

}  // namespace cfgfile
