#include "textbuf/TextDocument.h"

namespace textbuf {

void TextDocument::Assign(std::string&& text) {
  Changing(true);
  buffer_.Assign(std::move(text));
  ++revision_;
  for (Listener* listener : listeners_) listener->Reset();
}

Change TextDocument::Replace(Offset from, Offset count, std::string_view bytes, EditKind kind) {
  Changing(false);
  const Change change = buffer_.Replace(from, count, bytes, kind);
  return Tell(change, change.at + change.inserted);
}

Change TextDocument::Replace(Offset from, Offset count, std::size_t size,
                             const PieceTable::Writer& write, EditKind kind) {
  Changing(false);
  const Change change = buffer_.Replace(from, count, size, write, kind);
  return Tell(change, change.at + change.inserted);
}

Change TextDocument::Move(Offset from, Offset count, Offset to) {
  Changing(false);
  // The moved text ends where it was dropped.
  return Tell(buffer_.Move(from, count, to), to < from ? to + count : to);
}

Change TextDocument::Undo() {
  Changing(false);
  const Change change = buffer_.Undo();
  return Tell(change, change.at + change.inserted);
}

Change TextDocument::Redo() {
  Changing(false);
  const Change change = buffer_.Redo();
  return Tell(change, change.at + change.inserted);
}

void TextDocument::Changing(bool newText) {
  for (Listener* listener : listeners_) listener->Changing(newText);
}

Change TextDocument::Tell(const Change& change, Offset end) noexcept {
  if (!IsChange(change)) return change;
  ++revision_;
  const Notice notice{change, buffer_.LastRemoved(), end};
  for (Listener* listener : listeners_) {
    try {
      listener->Edited(notice);
    } catch (...) {
      // No memory to keep in step: what it derived is made again when next needed.
      listener->Reset();
    }
  }
  return change;
}

}  // namespace textbuf
