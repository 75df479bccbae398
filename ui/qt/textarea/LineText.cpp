/*
 * Builds the drawn form of a line's bytes, with marks shown as hexadecimal digits, and the tables
 * that lead from bytes to UTF-16 units and back. Construction fills the tables character by
 * character, then derives caret stops and word starts from Qt's boundary finders. The navigation
 * methods afterwards walk those tables in byte offsets; only the search for the word around a byte
 * runs a finder again.
 */
#include "LineText.h"

#include <QTextBoundaryFinder>

#include "text/CharacterRule.h"

namespace ui::qt {

namespace {

// Isolated, the digits read left to right even in a right-to-left line, and do not affect the
// direction of the text around them.
constexpr char16_t kIsolateLeftToRight = u'\u2066';
constexpr char16_t kPopIsolate = u'\u2069';
// Keeps the mark's box off its digits without offering a place to wrap.
constexpr char16_t kNarrowNoBreakSpace = u'\u202F';

}  // namespace

// A one-byte mark between `a` and `b` draws as six units, so bytes 0 to 3 map to indexes 0, 1, 7
// and 8, and units 1 to 6 all map back to byte 1.
LineText::LineText(std::string_view bytes, const text::CodePage& page) {
  indexOfByte_.reserve(bytes.size() + 1);
  charStart_.reserve(bytes.size() + 1);
  display_.reserve(static_cast<qsizetype>(bytes.size()));
  const text::CharacterRule rule(page);
  std::size_t at = 0;
  while (at < bytes.size()) {
    text::Character character = rule.At(bytes.substr(at));
    // A line has no line break; a CR LF given anyway shows as its CR and its LF, each a mark.
    if (character.kind == text::Character::Kind::kLineBreak)
      character = rule.At(bytes.substr(at, 1));
    const std::size_t length = character.length;
    const auto index = static_cast<std::int32_t>(display_.size());
    for (std::size_t i = 0; i < length; ++i) {
      indexOfByte_.push_back(index);
      charStart_.push_back(i == 0);
    }
    if (character.IsMark()) {
      AddMark(bytes.substr(at, length));
    } else {
      display_.append(QString::fromUcs4(&character.codePoint, 1));
    }
    // Only the units just added are filled in, so both halves of a surrogate pair lead to their
    // character's first byte.
    byteOfIndex_.resize(static_cast<std::size_t>(display_.size()), static_cast<std::int32_t>(at));
    at += length;
  }
  // One entry past the last byte, so the line's end is a valid position in each table.
  indexOfByte_.push_back(static_cast<std::int32_t>(display_.size()));
  charStart_.push_back(true);
  byteOfIndex_.push_back(static_cast<std::int32_t>(bytes.size()));
  FindStops();
}

void LineText::AddMark(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  Mark mark{static_cast<int>(display_.size()), 0};
  display_.append(QChar(kIsolateLeftToRight));
  display_.append(QChar(kNarrowNoBreakSpace));
  for (char byte : bytes) {
    // Unsigned first: a negative `char` would give an index outside the digits. 0x9F gives 9, then
    // F.
    const auto value = static_cast<unsigned char>(byte);
    display_.append(QChar(kHex[value >> 4]));
    display_.append(QChar(kHex[value & 15]));
  }
  display_.append(QChar(kNarrowNoBreakSpace));
  display_.append(QChar(kPopIsolate));
  mark.length = static_cast<int>(display_.size()) - mark.start;
  marks_.push_back(mark);
}

// Boundaries are found in drawn units and then carried over to bytes. A letter followed by a
// combining accent has two character starts but one stop, before the letter.
void LineText::FindStops() {
  const std::size_t count = charStart_.size();
  stop_.assign(count, false);
  wordStart_.assign(count, false);
  std::vector<bool> grapheme(static_cast<std::size_t>(display_.size()) + 1, false);
  QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, display_);
  for (qsizetype b = graphemes.toNextBoundary(); b >= 0; b = graphemes.toNextBoundary())
    grapheme[static_cast<std::size_t>(b)] = true;
  grapheme[0] = true;
  std::vector<bool> words(static_cast<std::size_t>(display_.size()) + 1, false);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, display_);
  for (qsizetype b = finder.toNextBoundary(); b >= 0; b = finder.toNextBoundary()) {
    if (finder.boundaryReasons() & QTextBoundaryFinder::StartOfItem)
      words[static_cast<std::size_t>(b)] = true;
  }
  // A mark stands alone, whatever the finders make of its digits.
  for (const Mark& mark : marks_) {
    grapheme[static_cast<std::size_t>(mark.start)] = true;
    grapheme[static_cast<std::size_t>(mark.start + mark.length)] = true;
    words[static_cast<std::size_t>(mark.start)] = true;
  }
  {
    // The loop above starts by moving to the next boundary and so passes over position 0, which is
    // asked for here with a fresh finder.
    QTextBoundaryFinder first(QTextBoundaryFinder::Word, display_);
    if (first.isAtBoundary() && (first.boundaryReasons() & QTextBoundaryFinder::StartOfItem))
      words[0] = true;
  }
  for (std::size_t b = 0; b < count; ++b) {
    // Bytes inside a character share its index, and would otherwise count as stops too.
    if (!charStart_[b]) continue;
    const auto index = static_cast<std::size_t>(indexOfByte_[b]);
    stop_[b] = grapheme[index];
    wordStart_[b] = stop_[b] && words[index];
  }
  // Both ends are stops whatever the finder says; in an empty line they are the same entry.
  stop_[0] = true;
  stop_[count - 1] = true;
}

int LineText::PrevStop(int byte) const {
  // The step comes before the test, so the result lies strictly before `byte`, except that 0 stays
  // 0.
  while (byte > 0 && !IsStop(--byte)) {
  }
  return byte;
}

int LineText::NextStop(int byte) const {
  while (byte < ByteCount() && !IsStop(++byte)) {
  }
  return byte;
}

// Can halt inside a grapheme: in UTF-8, after `e` and U+0301 (bytes 0 to 2), this goes from 3 to
// 1, where PrevStop goes to 0.
int LineText::PrevChar(int byte) const {
  while (byte > 0 && !IsCharStart(--byte)) {
  }
  return byte;
}

int LineText::NextChar(int byte) const {
  while (byte < ByteCount() && !IsCharStart(++byte)) {
  }
  return byte;
}

// A byte that is already a stop is returned unchanged, unlike in PrevStop.
int LineText::StopAtOrBefore(int byte) const {
  while (byte > 0 && !IsStop(byte)) --byte;
  return byte;
}

int LineText::PrevWordStart(int byte) const {
  while (byte > 0 && !wordStart_[static_cast<std::size_t>(--byte)]) {
  }
  return byte;
}

int LineText::NextWordStart(int byte) const {
  // Without a further word start the walk ends at the line's end.
  while (byte < ByteCount() && !wordStart_[static_cast<std::size_t>(++byte)]) {
  }
  return byte;
}

std::pair<int, int> LineText::WordAround(int byte) const {
  if (ByteCount() == 0) return {0, 0};
  // At or past the end the last stop before it is taken, so a click there finds the last item: in
  // "ab cd", byte 5 gives {3, 5}.
  const int inside = byte >= ByteCount() ? PrevStop(ByteCount()) : StopAtOrBefore(byte);
  // Word boundaries of any kind delimit the item: a word, a run of spaces or a symbol.
  std::vector<bool> bound(static_cast<std::size_t>(display_.size()) + 1, false);
  QTextBoundaryFinder finder(QTextBoundaryFinder::Word, display_);
  bound[0] = true;
  for (qsizetype b = finder.toNextBoundary(); b >= 0; b = finder.toNextBoundary())
    bound[static_cast<std::size_t>(b)] = true;
  for (const Mark& mark : marks_) {
    bound[static_cast<std::size_t>(mark.start)] = true;
    bound[static_cast<std::size_t>(mark.start + mark.length)] = true;
  }
  auto isBound = [&](int b) {
    // A word boundary inside a grapheme is passed over, so the range never cuts one.
    return IsStop(b) && bound[static_cast<std::size_t>(IndexOfByte(b))];
  };
  int first = inside;
  while (first > 0 && !isBound(first)) first = PrevStop(first);
  // Starting from the next stop keeps the range from being empty.
  int second = NextStop(inside);
  while (second < ByteCount() && !isBound(second)) second = NextStop(second);
  return {first, second};
}

}  // namespace ui::qt
