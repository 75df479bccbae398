#include "textbuf/TextBuffer.h"

#include <algorithm>

namespace textbuf {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void TextBuffer::Assign(std::string&& text) {
  table_.Assign(std::move(text));
  steps_.clear();
  lastRemoved_.clear();
  done_ = 0;
  joinable_ = false;
}

bool TextBuffer::Joins(const Step& last, Offset from, Offset count, std::string_view bytes,
                       EditKind kind) const {
  if (!joinable_ || kind != last.kind) return false;
  switch (kind) {
    case EditKind::kTyping:
      // A word and the spaces after it are one step: typing after a space starts the next.
      return count == 0 && from == last.at + last.inserted &&
             !(IsSpace(last.lastTyped) && !IsSpace(bytes.front()));
    case EditKind::kBackspace:
      return bytes.empty() && last.inserted == 0 && from + count == last.at;
    case EditKind::kDelete:
      return bytes.empty() && last.inserted == 0 && from == last.at;
    case EditKind::kOther:
      break;
  }
  return false;
}

Change TextBuffer::Replace(Offset from, Offset count, std::string_view bytes, EditKind kind) {
  return Replace(
      from, count, bytes.size(), [bytes](char* out) { bytes.copy(out, bytes.size()); }, kind);
}

Change TextBuffer::Replace(Offset from, Offset count, std::size_t size,
                           const PieceTable::Writer& write, EditKind kind) {
  from = std::clamp<Offset>(from, 0, Size());
  count = std::clamp<Offset>(count, 0, Size() - from);
  if (count == 0 && size == 0) return {from, 0, 0};

  // What may fail for want of memory comes first: the edit is then made whole or not at all.
  // What it takes out, told after it; up to three pieces: the two splits at its ends and the
  // new bytes.
  std::vector<Piece> taken = table_.PiecesOf(from, count);
  table_.Reserve(size, 3);
  if (done_ == steps_.size()) steps_.reserve(steps_.size() + 1 + steps_.size() / 2);
  // The new bytes are written once, where they stay, and then join the text.
  const Piece piece = table_.Append(size, write);
  const std::string_view bytes = table_.View(piece);
  // An edit after an undo forgets what could have been redone.
  steps_.resize(done_);
  const bool joins = !steps_.empty() && Joins(steps_.back(), from, count, bytes, kind);
  std::vector<Piece> removed = table_.Remove(from, count);
  if (piece.length > 0) table_.Put(from, {piece});
  lastRemoved_ = std::move(taken);
  const auto inserted = static_cast<Offset>(bytes.size());
  if (joins) {
    Step& last = steps_.back();
    if (kind == EditKind::kBackspace) {
      removed.insert(removed.end(), last.removed.begin(), last.removed.end());
      last.removed = std::move(removed);
      last.at = from;
    } else {
      last.removed.insert(last.removed.end(), removed.begin(), removed.end());
      last.inserted += inserted;
    }
    if (!bytes.empty()) last.lastTyped = bytes.back();
  } else {
    steps_.push_back(
        {kind, from, std::move(removed), inserted, {}, bytes.empty() ? '\0' : bytes.back()});
    ++done_;
  }
  joinable_ = kind != EditKind::kOther;
  return {from, count, inserted};
}

Change TextBuffer::Move(Offset from, Offset count, Offset to) {
  from = std::clamp<Offset>(from, 0, Size());
  count = std::clamp<Offset>(count, 0, Size() - from);
  to = std::clamp<Offset>(to, 0, Size());
  if (count == 0 || (to >= from && to <= from + count)) return {from, 0, 0};
  const Offset low = std::min(from, to);
  const Offset high = std::max(from + count, to);
  steps_.resize(done_);
  std::vector<Piece> removed = table_.Remove(low, high - low);
  // The same pieces in the new order, split by a table that holds no bytes of its own.
  PieceTable span;
  span.Put(0, removed);
  const Offset moved = from - low;
  std::vector<Piece> order =
      to < from ? span.PiecesOf(moved, count) : span.PiecesOf(count, high - low - count);
  const std::vector<Piece> rest = to < from ? span.PiecesOf(0, moved) : span.PiecesOf(0, count);
  order.insert(order.end(), rest.begin(), rest.end());
  table_.Put(low, order);
  lastRemoved_ = removed;
  steps_.push_back({EditKind::kOther, low, std::move(removed), high - low, {}, '\0'});
  ++done_;
  joinable_ = false;
  return {low, high - low, high - low};
}

Change TextBuffer::NextUndo() const {
  if (!CanUndo()) return {};
  const Step& step = steps_[done_ - 1];
  return {step.at, step.inserted, PieceTable::LengthOf(step.removed)};
}

Change TextBuffer::NextRedo() const {
  if (!CanRedo()) return {};
  const Step& step = steps_[done_];
  return {step.at, PieceTable::LengthOf(step.removed), step.inserted};
}

Change TextBuffer::Undo() {
  joinable_ = false;
  if (!CanUndo()) return {};
  const Change change = NextUndo();
  Step& step = steps_[done_ - 1];
  std::vector<Piece> taken = table_.PiecesOf(step.at, step.inserted);
  --done_;
  step.insertedPieces = table_.Remove(step.at, step.inserted);
  table_.Put(step.at, step.removed);
  lastRemoved_ = std::move(taken);
  return change;
}

Change TextBuffer::Redo() {
  joinable_ = false;
  if (!CanRedo()) return {};
  const Change change = NextRedo();
  Step& step = steps_[done_++];
  lastRemoved_ = table_.Remove(step.at, change.removed);
  table_.Put(step.at, step.insertedPieces);
  step.insertedPieces.clear();
  return change;
}

std::size_t TextBuffer::HistoryBytes() const {
  std::size_t bytes = steps_.capacity() * sizeof(Step);
  for (const Step& step : steps_)
    bytes += (step.removed.capacity() + step.insertedPieces.capacity()) * sizeof(Piece);
  return bytes;
}

}  // namespace textbuf
