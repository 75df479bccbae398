#include "textbuf/TextDocument.h"

namespace textbuf {

void TextDocument::Assign(std::string&& text) {
  buffer_.Assign(std::move(text));
  ++revision_;
  for (Listener* listener : listeners_) listener->Reset();
}

Change TextDocument::Replace(Offset from, Offset count, std::string_view bytes, EditKind kind) {
  return Tell(buffer_.Replace(from, count, bytes, kind));
}

Change TextDocument::Replace(Offset from, Offset count, std::size_t size,
                             const PieceTable::Writer& write, EditKind kind) {
  return Tell(buffer_.Replace(from, count, size, write, kind));
}

Change TextDocument::Move(Offset from, Offset count, Offset to) {
  return Tell(buffer_.Move(from, count, to));
}

Change TextDocument::Undo() { return Tell(buffer_.Undo()); }

Change TextDocument::Redo() { return Tell(buffer_.Redo()); }

Change TextDocument::Tell(const Change& change) noexcept {
  if (!IsChange(change)) return change;
  ++revision_;
  for (Listener* listener : listeners_) {
    try {
      listener->Edited(change);
    } catch (...) {
      // No memory to keep in step: what it derived is made again when next needed.
      listener->Reset();
    }
  }
  return change;
}

}  // namespace textbuf
