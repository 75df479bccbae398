#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "textbuf/PieceTable.h"

// A text area's bytes, exactly as set, with edits and their undo and redo. What an edit
// means for the caret is the widget's matter: each change reports where it happened.
namespace textbuf {

// How an edit came about, which decides whether it joins the undo step before it: typing
// joins typing word by word, Backspace joins Backspace, Delete joins Delete; anything else
// (paste, cut, drop, input method) is a step of its own.
enum class EditKind { kOther, kTyping, kBackspace, kDelete };

// One change of the text: at `at`, `removed` bytes gave way to `inserted` bytes.
struct Change {
  Offset at = 0;
  Offset removed = 0;
  Offset inserted = 0;
};

class TextBuffer {
 public:
  TextBuffer() = default;
  // Adopts the bytes without a copy, with no history.
  explicit TextBuffer(std::string&& text) : table_(std::move(text)) {}

  // A new whole text, adopted without a copy; the history starts afresh.
  void Assign(std::string&& text);

  Offset Size() const { return table_.Size(); }
  bool Empty() const { return table_.Empty(); }
  char At(Offset at) const { return table_.At(at); }
  std::string_view ChunkAt(Offset at) const { return table_.ChunkAt(at); }
  std::string Read(Offset from, Offset count) const { return table_.Read(from, count); }
  // The whole text: one copy.
  std::string Text() const { return table_.Text(); }
  // The whole text as the runs of bytes it is held in, without a copy; valid until the next
  // change of the text.
  std::vector<std::string_view> Pieces() const { return table_.Pieces(); }
  // A range held without a copy: its bytes stay readable through later edits, until the next
  // Assign.
  std::vector<Piece> PiecesOf(Offset from, Offset count) const {
    return table_.PiecesOf(from, count);
  }
  std::string Read(const std::vector<Piece>& pieces) const { return table_.Read(pieces); }

  // Replaces [from, from + count) with `bytes` as one edit (positions are clamped to the
  // text). Returns the change; nothing happens for an empty one.
  Change Replace(Offset from, Offset count, std::string_view bytes,
                 EditKind kind = EditKind::kOther);
  // The same with `size` new bytes that `write` puts straight into the buffer's storage, once:
  // a large text in another form (line breaks to make CR LF) needs no copy of its own.
  Change Replace(Offset from, Offset count, std::size_t size, const PieceTable::Writer& write,
                 EditKind kind = EditKind::kOther);
  Change Insert(Offset at, std::string_view bytes, EditKind kind = EditKind::kOther) {
    return Replace(at, 0, bytes, kind);
  }
  Change Erase(Offset from, Offset count, EditKind kind = EditKind::kOther) {
    return Replace(from, count, {}, kind);
  }
  // Moves [from, from + count) to `to` (a position outside it, counted before the move) as
  // one step, without copying bytes. The change spans both places: what lies between them
  // and the moved bytes.
  Change Move(Offset from, Offset count, Offset to);

  // The next edit starts a step of its own (the caret moved, the widget lost the focus).
  void CloseStep() { joinable_ = false; }
  bool CanUndo() const { return done_ > 0; }
  bool CanRedo() const { return done_ < steps_.size(); }
  // Undoes or redoes one step and tells what changed; an empty change when there is none.
  Change Undo();
  Change Redo();
  // What the next Undo or Redo would change, without changing anything: the bytes it would
  // take out can be read first.
  Change NextUndo() const;
  Change NextRedo() const;
  // The bytes that the last change took out (its undo step holds them), as pieces that stay
  // readable until the next Assign; empty after one that took nothing out.
  const std::vector<Piece>& LastRemoved() const { return lastRemoved_; }
  // How many steps can be undone: one more after an edit that did not join the last step.
  std::size_t UndoSteps() const { return done_; }

  // Memory that the history holds, in bytes (its records; the bytes themselves stay in the
  // buffers, counted by MemoryBytes).
  std::size_t HistoryBytes() const;
  // Memory of the text, its buffers and its history.
  std::size_t MemoryBytes() const { return table_.MemoryBytes() + HistoryBytes(); }

 private:
  struct Step {
    EditKind kind = EditKind::kOther;
    Offset at = 0;
    std::vector<Piece> removed;
    Offset inserted = 0;                // how many bytes the step put at `at`
    std::vector<Piece> insertedPieces;  // filled when undone, to redo
    char lastTyped = 0;
  };

  bool Joins(const Step& last, Offset from, Offset count, std::string_view bytes,
             EditKind kind) const;

  PieceTable table_;
  std::vector<Step> steps_;
  std::size_t done_ = 0;  // steps_[0, done_) are done; the rest can be redone
  std::vector<Piece> lastRemoved_;
  bool joinable_ = false;
};

}  // namespace textbuf
