#pragma once

#include <QString>
#include <cstdint>
#include <string_view>
#include <vector>

#include "text/CodePage.h"

// One line's bytes in the form the layout draws, read by the page's character rule: each
// character as itself, and each mark (a byte that is no character of the page, a control but
// the tab, a line or paragraph separator, a byte order mark) as its bytes in hex, kept left to
// right in an isolate and drawn in a small box. The maps between byte offsets and the drawn
// text's positions go both ways.
namespace ui::qt {

class LineText {
 public:
  struct Mark {
    int start = 0;   // position of the isolate's opening in the drawn text
    int length = 0;  // positions the mark takes in the drawn text
  };

  LineText() = default;
  LineText(std::string_view bytes, const text::CodePage& page);

  const QString& Display() const { return display_; }
  const std::vector<Mark>& Marks() const { return marks_; }
  int ByteCount() const { return static_cast<int>(indexOfByte_.size()) - 1; }

  // The drawn position of the character that holds byte `byte` (0..ByteCount()).
  int IndexOfByte(int byte) const { return indexOfByte_[static_cast<std::size_t>(byte)]; }
  // The first byte of the character drawn at `index` (0..Display().size()).
  int ByteOfIndex(int index) const { return byteOfIndex_[static_cast<std::size_t>(index)]; }
  // True where a character (or a mark) starts, and at the end.
  bool IsCharStart(int byte) const { return charStart_[static_cast<std::size_t>(byte)]; }
  // True where the caret may stop: a character start that also starts a grapheme cluster.
  bool IsStop(int byte) const { return stop_[static_cast<std::size_t>(byte)]; }
  // The nearest caret stop before `byte` (0 at the start), and after it (the end at the end).
  int PrevStop(int byte) const;
  int NextStop(int byte) const;
  // The nearest character start before and after `byte`.
  int PrevChar(int byte) const;
  int NextChar(int byte) const;
  // The caret stop at or before `byte`.
  int StopAtOrBefore(int byte) const;
  // Word starts around `byte`, as caret stops: the line's start and end count as word starts.
  int PrevWordStart(int byte) const;
  int NextWordStart(int byte) const;
  // The word (or run of spaces or punctuation) around `byte`, as [first, second).
  std::pair<int, int> WordAround(int byte) const;

 private:
  void AddMark(std::string_view bytes);
  void FindStops();

  QString display_;
  std::vector<Mark> marks_;
  std::vector<std::int32_t> indexOfByte_;
  std::vector<std::int32_t> byteOfIndex_;
  std::vector<bool> charStart_;
  std::vector<bool> stop_;
  std::vector<bool> wordStart_;  // by byte, caret stops that start a word
};

}  // namespace ui::qt
