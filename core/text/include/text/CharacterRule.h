#pragma once

#include <cstddef>
#include <string_view>

#include "text/CodePage.h"

namespace text {

// One character of a text as the text's views read it.
struct Character {
  enum class Kind : unsigned char {
    kPlain,          // a character of the page, drawn and read as itself
    kLineBreak,      // CR LF: one line feed when read; lines end there, so no drawn line has one
    kControl,        // a control but the tab (C0, DEL, C1), or a line or paragraph separator,
                     // which the layout would act on: drawn as a mark, read as itself or U+FFFD
    kByteOrderMark,  // U+FEFF, which has no width of its own: drawn as a mark, read as itself
    kInvalid,        // one byte that is no character of the page (alone, cut short, overlong,
                     // a surrogate, past U+10FFFF): drawn as a mark, read as U+FFFD
  };

  Kind kind;
  std::size_t length;  // bytes it takes, one at least
  char32_t codePoint;  // what it reads as: a line feed for CR LF, U+FFFD for an invalid byte

  // The UTF-16 units it reads as: two past U+FFFF.
  std::size_t Units() const { return codePoint > 0xFFFF ? 2 : 1; }
  // True where it is drawn as a mark: its bytes in hex, in a small box.
  bool IsMark() const {
    return kind == Kind::kControl || kind == Kind::kByteOrderMark || kind == Kind::kInvalid;
  }
};

// How the bytes of a text read as characters in its code page: where characters start, how
// many bytes and UTF-16 units each takes, and which are drawn as marks. Read from a character
// start, a text is a run of characters: CR LF is one, and so is each byte that is no character
// of the page; everything else is what the page decodes.
class CharacterRule {
 public:
  explicit CharacterRule(const CodePage& page) : page_(page) {}

  const CodePage& Page() const { return page_; }

  // The character that starts `bytes` (not empty), which start at a character start.
  Character At(std::string_view bytes) const {
    const auto byte = static_cast<unsigned char>(bytes[0]);
    // ASCII is itself in UTF-8: the common case comes first and skips the page's decoder.
    if (byte < 0x80 && page_.IsUtf8()) {
      if (IsLineBreak(bytes)) return {Character::Kind::kLineBreak, 2, U'\n'};
      return {KindOf(byte), 1, byte};
    }
    if (IsLineBreak(bytes)) return {Character::Kind::kLineBreak, 2, U'\n'};
    return Decode(bytes);
  }

  // The UTF-16 units that `bytes` (from a character start) read as.
  std::size_t Units(std::string_view bytes) const;

  // At most this many bytes of a character follow its first: UTF-8's longest takes four.
  static constexpr std::size_t kMostFollowingBytes = 3;

  // The first character start at or after `at` that the bytes nearby can tell. `nearby` is a
  // part of the text that holds the byte before `at` (when `at` > 0) and kMostFollowingBytes + 1
  // bytes from `at` on, or up to the text's end. In UTF-8 that is past continuation bytes
  // (kMostFollowingBytes at most: a byte further on starts a character whatever came before)
  // and out of a CR LF. In a page of single bytes every byte starts one. In a page with lead
  // bytes the bytes nearby cannot tell, since a second byte may take the value of a first:
  // `at` is taken, and a character it falls in reads as marks on either side, its bytes kept.
  std::size_t StartAtOrAfter(std::string_view nearby, std::size_t at) const;

 private:
  static bool IsLineBreak(std::string_view bytes) {
    return bytes[0] == '\r' && bytes.size() > 1 && bytes[1] == '\n';
  }
  static Character::Kind KindOf(char32_t codePoint) {
    const char32_t c = codePoint;
    if ((c < 0x20 && c != U'\t') || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029)
      return Character::Kind::kControl;
    return c == 0xFEFF ? Character::Kind::kByteOrderMark : Character::Kind::kPlain;
  }
  Character Decode(std::string_view bytes) const;

  const CodePage& page_;
};

}  // namespace text
