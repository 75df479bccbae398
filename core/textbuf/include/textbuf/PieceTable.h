#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// The bytes of a text as a list of pieces over buffers that never change what they hold:
// the text it was given (adopted, not copied) and append-only blocks of what was added since,
// which are never moved or grown by a copy. An edit only splits and moves pieces, so it costs
// no copy of the text, and a piece taken out stays valid for as long as the table lives: undo
// keeps pieces, not bytes.
namespace textbuf {

// A byte position in the text, 64-bit on every platform.
using Offset = std::int64_t;

struct Piece {
  // The buffer that holds it: the given text, or a block of added bytes (1 and on).
  static constexpr std::uint32_t kOriginal = 0;
  std::uint32_t source = kOriginal;
  Offset start = 0;  // in its source buffer
  Offset length = 0;
};

class PieceTable {
 public:
  PieceTable() = default;
  explicit PieceTable(std::string&& text) { Assign(std::move(text)); }

  // Adopts `text` as the whole text; pieces taken out earlier are no longer valid. When
  // memory runs short, throws with nothing changed, `text` included.
  void Assign(std::string&& text);

  Offset Size() const { return size_; }
  bool Empty() const { return size_ == 0; }
  // The byte at `at`; NUL outside the text.
  char At(Offset at) const;
  // The bytes from `at` to the end of the piece that holds them: the longest run that can be
  // read in one go (for memchr-style scans). Empty at the end of the text.
  std::string_view ChunkAt(Offset at) const;
  std::string Read(Offset from, Offset count) const;
  std::string Text() const { return Read(0, size_); }
  // The whole text as the runs of bytes it is held in, in order, without a copy; valid until
  // the next edit or Assign.
  std::vector<std::string_view> Pieces() const;
  // The pieces that hold [from, from + count), left in the text: like pieces taken out, they
  // keep their bytes through later edits, until the next Assign.
  std::vector<Piece> PiecesOf(Offset from, Offset count) const;
  // The bytes of pieces of this table.
  std::string Read(const std::vector<Piece>& pieces) const;

  // Takes [from, from + count) out of the text and returns its pieces.
  std::vector<Piece> Remove(Offset from, Offset count);
  // Puts pieces taken out earlier back at `at`.
  void Put(Offset at, const std::vector<Piece>& pieces);
  // Writes `size` new bytes into the table's storage (`write` fills them, once) and returns
  // the piece that holds them, not yet in the text (Put places it). Needs the room from
  // Reserve.
  using Writer = std::function<void(char* out)>;
  Piece Append(std::size_t size, const Writer& write);
  // The bytes of a piece.
  std::string_view View(const Piece& piece) const;

  // Makes room for an edit that adds `bytes` and up to `pieces` pieces, so that it cannot
  // fail halfway for want of memory; throws, with nothing changed, when there is none.
  void Reserve(std::size_t bytes, std::size_t pieces);

  // Added bytes go into blocks of this size; a larger edit takes a block of its own size.
  static constexpr std::size_t kBlockBytes = 64 * 1024;

  static Offset LengthOf(const std::vector<Piece>& pieces);
  // Bytes held by the buffers and the piece list.
  std::size_t MemoryBytes() const;

 private:
  // The index of the piece that starts at `at`, splitting the piece that holds it if needed.
  std::size_t SplitAt(Offset at);
  // The index of the piece that holds `at` (at < size_).
  std::size_t IndexOf(Offset at) const;
  void Recount(std::size_t from);

  std::string original_;
  // Filled up to their capacity, never beyond: a full one is followed by a new one.
  std::vector<std::string> added_;
  std::vector<Piece> pieces_;
  std::vector<Offset> starts_;  // starts_[i]: where pieces_[i] begins in the text
  Offset size_ = 0;
};

}  // namespace textbuf
