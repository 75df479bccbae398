// Random edits, undos and redos on the text buffer, checked against a plain string after
// every step; any difference ends the run.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "textbuf/TextBuffer.h"

namespace {

void Require(bool holds) {
  if (!holds) __builtin_trap();
}

// Reads the fuzzer's bytes as a stream of small numbers.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
  unsigned Next() { return at_ < size_ ? data_[at_++] : 0; }
  textbuf::Offset Position(textbuf::Offset size) {
    const unsigned value = Next() | Next() << 8;
    return static_cast<textbuf::Offset>(value % static_cast<unsigned>(size + 3)) - 1;
  }
  std::string Bytes() {
    std::string bytes(Next() % 8, '\0');
    for (char& c : bytes) c = "ab \r\n\0\xff"[Next() % 7];
    return bytes;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

textbuf::Offset ClampedStart(const std::string& text, textbuf::Offset from) {
  const auto size = static_cast<textbuf::Offset>(text.size());
  return from < 0 ? 0 : from > size ? size : from;
}

// How many bytes of `text` a range covers once clamped to it, as the buffer clamps.
textbuf::Offset Clamped(const std::string& text, textbuf::Offset from, textbuf::Offset count) {
  const auto size = static_cast<textbuf::Offset>(text.size());
  from = ClampedStart(text, from);
  return count < 0 ? 0 : count > size - from ? size - from : count;
}

std::string Replaced(const std::string& text, textbuf::Offset from, textbuf::Offset count,
                     const std::string& bytes) {
  std::string result = text;
  result.replace(static_cast<std::size_t>(ClampedStart(text, from)),
                 static_cast<std::size_t>(Clamped(text, from, count)), bytes);
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input input(data, size);
  std::string model = input.Bytes() + input.Bytes();
  textbuf::TextBuffer buffer{std::string(model)};
  // The text before each step that can be undone, and after each that can be redone.
  std::vector<std::string> undo, redo;
  while (!input.Done()) {
    const unsigned op = input.Next() % 8;
    if (op == 6) {
      Require(buffer.CanUndo() == !undo.empty());
      if (undo.empty()) continue;
      buffer.Undo();
      redo.push_back(model);
      model = undo.back();
      undo.pop_back();
    } else if (op == 7) {
      Require(buffer.CanRedo() == !redo.empty());
      if (redo.empty()) continue;
      buffer.Redo();
      undo.push_back(model);
      model = redo.back();
      redo.pop_back();
    } else if (op == 5) {
      buffer.CloseStep();
      continue;
    } else {
      const auto kind = static_cast<textbuf::EditKind>(op % 4);
      const textbuf::Offset from = input.Position(buffer.Size());
      const textbuf::Offset count = input.Position(buffer.Size());
      const std::string bytes = input.Bytes();
      const std::size_t steps = buffer.UndoSteps();
      const std::string before = model;
      model = Replaced(model, from, count, bytes);
      buffer.Replace(from, count, bytes, kind);
      // An edit that does anything forgets the redo. It makes a step of its own, which
      // remembers the text before it, or joins the last step and is undone with it.
      if (Clamped(before, from, count) > 0 || !bytes.empty()) {
        redo.clear();
        Require(buffer.UndoSteps() == steps || buffer.UndoSteps() == steps + 1);
        if (buffer.UndoSteps() == steps + 1) undo.push_back(before);
      } else {
        Require(buffer.UndoSteps() == steps);
      }
    }
    Require(buffer.Size() == static_cast<textbuf::Offset>(model.size()));
    Require(buffer.Text() == model);
    std::string joined;
    for (const std::string_view piece : buffer.Pieces()) {
      Require(!piece.empty());
      joined += piece;
    }
    Require(joined == model);
    const textbuf::Offset at = input.Position(buffer.Size());
    const textbuf::Offset count = input.Position(buffer.Size());
    const textbuf::Offset start = ClampedStart(model, at);
    Require(buffer.Read(at, count) ==
            model.substr(static_cast<std::size_t>(start),
                         static_cast<std::size_t>(Clamped(model, at, count))));
    if (start < buffer.Size())
      Require(buffer.ChunkAt(start).front() == model[static_cast<std::size_t>(start)]);
  }
  return 0;
}
