#include "textbuf/PieceTable.h"

#include <algorithm>

namespace textbuf {

namespace {

// Two pieces that lie end to end in the same buffer read as one.
bool Adjoin(const Piece& first, const Piece& second) {
  return first.source == second.source && first.start + first.length == second.start;
}

}  // namespace

void PieceTable::Assign(std::string&& text) {
  // What may fail is made first: a text is either taken whole or not at all.
  const auto size = static_cast<Offset>(text.size());
  std::vector<Piece> pieces;
  if (size > 0) pieces.push_back({Piece::kOriginal, 0, size});
  std::vector<Offset> starts(pieces.size(), 0);
  // Swapped, not move-assigned: a short string moved in would be copied into the old
  // buffer, which would then stay in use.
  std::string(std::move(text)).swap(original_);
  std::vector<std::string>().swap(added_);
  pieces_ = std::move(pieces);
  starts_ = std::move(starts);
  size_ = size;
}

std::string_view PieceTable::View(const Piece& piece) const {
  const std::string& buffer =
      piece.source == Piece::kOriginal ? original_ : added_[piece.source - 1];
  return std::string_view(buffer).substr(static_cast<std::size_t>(piece.start),
                                         static_cast<std::size_t>(piece.length));
}

std::size_t PieceTable::IndexOf(Offset at) const {
  return static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), at) -
                                  starts_.begin()) -
         1;
}

char PieceTable::At(Offset at) const {
  const std::string_view chunk = ChunkAt(at);
  return chunk.empty() ? '\0' : chunk.front();
}

std::string_view PieceTable::ChunkAt(Offset at) const {
  if (at < 0 || at >= size_) return {};
  const std::size_t i = IndexOf(at);
  return View(pieces_[i]).substr(static_cast<std::size_t>(at - starts_[i]));
}

std::vector<std::string_view> PieceTable::Pieces() const {
  std::vector<std::string_view> views;
  views.reserve(pieces_.size());
  for (const Piece& piece : pieces_) views.push_back(View(piece));
  return views;
}

std::string PieceTable::Read(Offset from, Offset count) const {
  from = std::clamp<Offset>(from, 0, size_);
  count = std::clamp<Offset>(count, 0, size_ - from);
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(count));
  while (count > 0) {
    const std::string_view chunk = ChunkAt(from).substr(0, static_cast<std::size_t>(count));
    bytes.append(chunk);
    from += static_cast<Offset>(chunk.size());
    count -= static_cast<Offset>(chunk.size());
  }
  return bytes;
}

std::vector<Piece> PieceTable::PiecesOf(Offset from, Offset count) const {
  from = std::clamp<Offset>(from, 0, size_);
  count = std::clamp<Offset>(count, 0, size_ - from);
  std::vector<Piece> pieces;
  for (std::size_t i = count > 0 ? IndexOf(from) : pieces_.size(); count > 0; ++i) {
    Piece piece = pieces_[i];
    const Offset skip = from - starts_[i];
    piece.start += skip;
    piece.length = std::min(piece.length - skip, count);
    pieces.push_back(piece);
    from += piece.length;
    count -= piece.length;
  }
  return pieces;
}

std::string PieceTable::Read(const std::vector<Piece>& pieces) const {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(LengthOf(pieces)));
  for (const Piece& piece : pieces) bytes.append(View(piece));
  return bytes;
}

std::size_t PieceTable::SplitAt(Offset at) {
  if (at >= size_) return pieces_.size();
  const std::size_t i = IndexOf(at);
  const Offset inside = at - starts_[i];
  if (inside == 0) return i;
  Piece rest = pieces_[i];
  rest.start += inside;
  rest.length -= inside;
  pieces_[i].length = inside;
  pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(i) + 1, rest);
  starts_.insert(starts_.begin() + static_cast<std::ptrdiff_t>(i) + 1, at);
  return i + 1;
}

void PieceTable::Recount(std::size_t from) {
  starts_.resize(pieces_.size());
  for (std::size_t i = from; i < pieces_.size(); ++i)
    starts_[i] = i == 0 ? 0 : starts_[i - 1] + pieces_[i - 1].length;
}

std::vector<Piece> PieceTable::Remove(Offset from, Offset count) {
  from = std::clamp<Offset>(from, 0, size_);
  count = std::clamp<Offset>(count, 0, size_ - from);
  if (count == 0) return {};
  const auto first = static_cast<std::ptrdiff_t>(SplitAt(from));
  const auto last = static_cast<std::ptrdiff_t>(SplitAt(from + count));
  std::vector<Piece> removed(pieces_.begin() + first, pieces_.begin() + last);
  pieces_.erase(pieces_.begin() + first, pieces_.begin() + last);
  size_ -= count;
  // The pieces now meeting at the cut may lie end to end again, as after undoing a split.
  std::size_t next = static_cast<std::size_t>(first);
  if (next > 0 && next < pieces_.size() && Adjoin(pieces_[next - 1], pieces_[next])) {
    pieces_[next - 1].length += pieces_[next].length;
    pieces_.erase(pieces_.begin() + first);
    --next;
  }
  Recount(next == 0 ? 0 : next - 1);
  return removed;
}

void PieceTable::Put(Offset at, const std::vector<Piece>& pieces) {
  if (pieces.empty()) return;
  at = std::clamp<Offset>(at, 0, size_);
  const std::size_t i = SplitAt(at);
  pieces_.insert(pieces_.begin() + static_cast<std::ptrdiff_t>(i), pieces.begin(), pieces.end());
  size_ += LengthOf(pieces);
  // Join at both seams where the pieces lie end to end, last seam first.
  std::size_t end = i + pieces.size();
  if (end < pieces_.size() && Adjoin(pieces_[end - 1], pieces_[end])) {
    pieces_[end - 1].length += pieces_[end].length;
    pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(end));
  }
  std::size_t first = i;
  if (first > 0 && Adjoin(pieces_[first - 1], pieces_[first])) {
    pieces_[first - 1].length += pieces_[first].length;
    pieces_.erase(pieces_.begin() + static_cast<std::ptrdiff_t>(first));
    --first;
  }
  Recount(first == 0 ? 0 : first - 1);
}

Piece PieceTable::Append(std::size_t size, const Writer& write) {
  if (size == 0) {
    const auto source = static_cast<std::uint32_t>(added_.size());
    return {source, added_.empty() ? 0 : static_cast<Offset>(added_.back().size()), 0};
  }
  // A block with room, found or made before anything changes.
  Reserve(size, 0);
  const auto source = static_cast<std::uint32_t>(added_.size());
  std::string& block = added_.back();
  const std::size_t start = block.size();
  // Within the block's capacity (Reserve saw to it): no copy of what it holds.
  block.resize(start + size);
  write(block.data() + start);
  return {source, static_cast<Offset>(start), static_cast<Offset>(size)};
}

namespace {

// Room for `more` elements, grown by half at least so that edit after edit stays linear.
template <class Container>
void Grow(Container& container, std::size_t more) {
  const std::size_t needed = container.size() + more;
  if (needed > container.capacity())
    container.reserve(std::max(needed, container.capacity() + container.capacity() / 2));
}

}  // namespace

void PieceTable::Reserve(std::size_t bytes, std::size_t pieces) {
  Grow(pieces_, pieces);
  Grow(starts_, pieces);
  if (bytes == 0 || (!added_.empty() && added_.back().capacity() - added_.back().size() >= bytes))
    return;
  // A new block, made before it joins the list, so that a failure leaves the list as it was.
  std::string block;
  block.reserve(std::max(bytes, kBlockBytes));
  Grow(added_, 1);
  added_.push_back(std::move(block));
}

Offset PieceTable::LengthOf(const std::vector<Piece>& pieces) {
  Offset length = 0;
  for (const Piece& piece : pieces) length += piece.length;
  return length;
}

std::size_t PieceTable::MemoryBytes() const {
  std::size_t bytes = original_.capacity() + added_.capacity() * sizeof(std::string) +
                      pieces_.capacity() * sizeof(Piece) + starts_.capacity() * sizeof(Offset);
  for (const std::string& block : added_) bytes += block.capacity();
  return bytes;
}

}  // namespace textbuf
