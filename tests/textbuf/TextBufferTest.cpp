#include "textbuf/TextBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

// Memory that runs short on purpose: while armed, the allocation numbered `failAt` fails.
namespace {
int failAt = -1;
int allocations = 0;
std::size_t largest = 0;  // the largest block asked for since it was last set to 0
// Kept out of line, so that the compiler does not pair a block of operator new with free.
[[gnu::noinline]] void Release(void* block) noexcept { std::free(block); }
}  // namespace

void* operator new(std::size_t size) {
  if (failAt >= 0 && allocations++ == failAt) throw std::bad_alloc();
  largest = std::max(largest, size);
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }

namespace {

using namespace std::literals;
using textbuf::Change;
using textbuf::EditKind;
using textbuf::Offset;
using textbuf::TextBuffer;

TEST(TextBufferTest, AdoptsTheGivenBytesWithoutACopy) {
  std::string text(1 << 20, 'x');
  text[5] = '\0';
  const char* bytes = text.data();
  TextBuffer buffer(std::move(text));
  EXPECT_EQ(buffer.ChunkAt(0).data(), bytes);
  EXPECT_EQ(buffer.Size(), 1 << 20);

  std::string other = "a\0b"s + std::string(100, 'c');
  const char* otherBytes = other.data();
  buffer.Assign(std::move(other));
  EXPECT_EQ(buffer.ChunkAt(0).data(), otherBytes);
  EXPECT_EQ(buffer.Read(0, 4), "a\0bc"s);
  EXPECT_FALSE(buffer.CanUndo());
}

struct Edit {
  Offset from;
  Offset count;
  const char* bytes;
};

struct EditCase {
  const char* start;
  std::vector<Edit> edits;
  const char* expected;
};

TEST(TextBufferTest, EditsGiveTheExpectedBytes) {
  const EditCase cases[] = {
      {"", {{0, 0, "abc"}}, "abc"},
      {"key=value\r\n", {{4, 5, "other"}}, "key=other\r\n"},
      {"abcdef", {{3, 0, "XY"}, {0, 0, "<"}, {9, 0, ">"}}, "<abcXYdef>"},
      // Across the seams of earlier inserts.
      {"abcdef", {{3, 0, "XY"}, {2, 4, ""}}, "abef"},
      {"abcdef", {{1, 0, "1"}, {3, 0, "2"}, {5, 0, "3"}, {0, 8, "-"}, {1, 0, "+"}}, "-+f"},
      // Positions outside the text are clamped to it.
      {"abc", {{10, 2, "d"}, {-3, 1, ""}}, "bcd"},
      {"abc", {{1, 99, ""}}, "a"},
      {"abc", {{0, 3, ""}, {0, 0, "z"}}, "z"},
  };
  for (const EditCase& c : cases) {
    TextBuffer buffer{std::string(c.start)};
    for (const Edit& edit : c.edits) buffer.Replace(edit.from, edit.count, edit.bytes);
    EXPECT_EQ(buffer.Text(), c.expected) << c.start;
    EXPECT_EQ(buffer.Size(), Offset(std::string(c.expected).size())) << c.start;
  }
}

TEST(TextBufferTest, ReadsAnyRangeAcrossPieces) {
  TextBuffer buffer{std::string("0123456789")};
  buffer.Insert(5, "abc");
  buffer.Insert(2, "XY");
  const std::string text = buffer.Text();
  ASSERT_EQ(text, "01XY234abc56789");
  for (Offset from = 0; from <= buffer.Size(); ++from) {
    for (Offset count = 0; from + count <= buffer.Size(); ++count)
      EXPECT_EQ(buffer.Read(from, count), text.substr(std::size_t(from), std::size_t(count)));
    if (from < buffer.Size()) {
      EXPECT_EQ(buffer.At(from), text[std::size_t(from)]);
    }
  }
  EXPECT_TRUE(buffer.ChunkAt(buffer.Size()).empty());
  for (const Offset outside : {Offset(-1), buffer.Size(), buffer.Size() + 5}) {
    EXPECT_EQ(buffer.At(outside), '\0') << outside;
    EXPECT_TRUE(buffer.ChunkAt(outside).empty()) << outside;
  }
}

// Saving writes the pieces as they are: they join to the text and point into the buffers.
TEST(TextBufferTest, GivesItsPiecesWithoutACopy) {
  std::string adopted(100, 'a');
  const char* bytes = adopted.data();
  TextBuffer buffer{std::move(adopted)};
  buffer.Insert(50, "XY");
  buffer.Erase(0, 10);
  const std::vector<std::string_view> pieces = buffer.Pieces();
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces[0].data(), bytes + 10);
  EXPECT_EQ(pieces[1], "XY");
  EXPECT_EQ(pieces[2].data(), bytes + 50);
  std::string joined;
  for (const std::string_view piece : pieces) joined += piece;
  EXPECT_EQ(joined, buffer.Text());
  buffer.Erase(0, buffer.Size());
  EXPECT_TRUE(buffer.Pieces().empty());
}

// A range held as pieces reads the same bytes after edits inside and around it, and every
// range of a text of several pieces comes back whole.
TEST(TextBufferTest, AHeldRangeKeepsItsBytesThroughEdits) {
  TextBuffer buffer{std::string("0123456789")};
  buffer.Insert(5, "abc");
  buffer.Insert(2, "XY");
  const std::string text = buffer.Text();
  ASSERT_EQ(text, "01XY234abc56789");
  for (Offset from = 0; from <= buffer.Size(); ++from) {
    for (Offset count = 0; from + count <= buffer.Size(); ++count) {
      const std::vector<textbuf::Piece> held = buffer.PiecesOf(from, count);
      EXPECT_EQ(textbuf::PieceTable::LengthOf(held), count);
      EXPECT_EQ(buffer.Read(held), text.substr(std::size_t(from), std::size_t(count)))
          << from << " " << count;
    }
  }
  const std::vector<textbuf::Piece> held = buffer.PiecesOf(1, 8);
  ASSERT_EQ(buffer.Read(held), "1XY234ab");
  buffer.Erase(0, buffer.Size());
  buffer.Insert(0, "new");
  buffer.Undo();
  buffer.Undo();
  EXPECT_EQ(buffer.Read(held), "1XY234ab");
  EXPECT_TRUE(buffer.PiecesOf(3, 0).empty());
  EXPECT_TRUE(buffer.PiecesOf(buffer.Size(), 5).empty());
  // Clamped to the text, as Read is.
  EXPECT_EQ(buffer.Read(buffer.PiecesOf(-4, 6)), "01XY23");
}

// Moving text is one step, in either direction, across pieces, and undoes and redoes whole.
TEST(TextBufferTest, MovesTextAsOneStep) {
  struct Case {
    Offset from, count, to;
    std::string expected;
    Change change;
  };
  // "01XY234abc56789" after the inserts below: five pieces.
  const std::vector<Case> cases = {
      {0, 2, 15, "XY234abc5678901", {0, 15, 15}}, {3, 5, 1, "0Y234a1Xbc56789", {1, 7, 7}},
      {7, 3, 2, "01abcXY23456789", {2, 8, 8}},    {2, 2, 9, "01234abXYc56789", {2, 7, 7}},
      {14, 1, 0, "901XY234abc5678", {0, 15, 15}},
  };
  for (const Case& c : cases) {
    TextBuffer buffer{std::string("0123456789")};
    buffer.Insert(5, "abc");
    buffer.Insert(2, "XY");
    ASSERT_EQ(buffer.Text(), "01XY234abc56789");
    const std::size_t steps = buffer.UndoSteps();
    const Change change = buffer.Move(c.from, c.count, c.to);
    EXPECT_EQ(buffer.Text(), c.expected) << c.from << " " << c.to;
    EXPECT_EQ(change.at, c.change.at);
    EXPECT_EQ(change.removed, c.change.removed);
    EXPECT_EQ(change.inserted, c.change.inserted);
    EXPECT_EQ(buffer.UndoSteps(), steps + 1);
    buffer.Undo();
    EXPECT_EQ(buffer.Text(), "01XY234abc56789");
    buffer.Redo();
    EXPECT_EQ(buffer.Text(), c.expected);
  }
  // Onto itself, or nothing: no change and no step.
  TextBuffer buffer{std::string("abcdef")};
  for (const Offset to : {Offset(1), Offset(2), Offset(4)}) {
    const Change none = buffer.Move(1, 3, to);
    EXPECT_EQ(none.removed + none.inserted, 0);
  }
  EXPECT_EQ(buffer.Move(1, 0, 5).inserted, 0);
  EXPECT_FALSE(buffer.CanUndo());
  EXPECT_EQ(buffer.Text(), "abcdef");
}

TEST(TextBufferTest, ReportsEachChange) {
  TextBuffer buffer{std::string("abcdef")};
  const Change replaced = buffer.Replace(1, 2, "XYZ");
  EXPECT_EQ((std::vector<Offset>{replaced.at, replaced.removed, replaced.inserted}),
            (std::vector<Offset>{1, 2, 3}));
  const Change undone = buffer.Undo();
  EXPECT_EQ((std::vector<Offset>{undone.at, undone.removed, undone.inserted}),
            (std::vector<Offset>{1, 3, 2}));
  const Change redone = buffer.Redo();
  EXPECT_EQ((std::vector<Offset>{redone.at, redone.removed, redone.inserted}),
            (std::vector<Offset>{1, 2, 3}));
  EXPECT_EQ(buffer.Text(), "aXYZdef");
  // Nothing to do changes nothing and makes no step.
  buffer.Replace(3, 0, "");
  EXPECT_EQ(buffer.UndoSteps(), 1u);
}

// One keystroke or command of a user, as the widget hands it over.
struct Key {
  EditKind kind;
  Offset from;
  Offset count;
  const char* bytes;
};

struct UndoCase {
  const char* name;
  const char* start;
  std::vector<Key> keys;
  // The text after each undo, newest step first; the last is the starting text.
  std::vector<const char*> undone;
};

TEST(TextBufferTest, UndoStepsFollowWordsAndRunsOfDeletes) {
  const auto typing = EditKind::kTyping;
  const auto back = EditKind::kBackspace;
  const auto del = EditKind::kDelete;
  const auto other = EditKind::kOther;
  const UndoCase cases[] = {
      {"a word and its space are one step",
       "",
       {{typing, 0, 0, "a"}, {typing, 1, 0, "b"}, {typing, 2, 0, " "}, {typing, 3, 0, "c"}},
       {"ab ", ""}},
      {"typing elsewhere starts a step",
       "xy",
       {{typing, 0, 0, "a"}, {typing, 1, 0, "b"}, {typing, 4, 0, "c"}},
       {"abxy", "xy"}},
      {"Backspaces join", "abcd", {{back, 3, 1, ""}, {back, 2, 1, ""}, {back, 1, 1, ""}}, {"abcd"}},
      {"Deletes join", "abcd", {{del, 1, 1, ""}, {del, 1, 1, ""}}, {"abcd"}},
      {"a Delete after Backspaces is a step",
       "abcd",
       {{back, 3, 1, ""}, {del, 0, 1, ""}},
       {"abc", "abcd"}},
      {"typing over a selection joins the typing after it",
       "hello",
       {{typing, 0, 5, "b"}, {typing, 1, 0, "y"}},
       {"hello"}},
      {"a paste is a step of its own",
       "",
       {{typing, 0, 0, "a"}, {other, 1, 0, "PASTE"}, {typing, 6, 0, "b"}},
       {"aPASTE", "a", ""}},
      {"a CR LF typed is one more character of the word's step",
       "",
       {{typing, 0, 0, "a"}, {typing, 1, 0, "\r\n"}, {typing, 3, 0, "b"}},
       {"a\r\n", ""}},
  };
  for (const UndoCase& c : cases) {
    TextBuffer buffer{std::string(c.start)};
    for (const Key& key : c.keys) buffer.Replace(key.from, key.count, key.bytes, key.kind);
    const std::string edited = buffer.Text();
    ASSERT_EQ(buffer.UndoSteps(), c.undone.size()) << c.name;
    // Each step tells beforehand what it will change.
    const auto fields = [](const Change& change) {
      return std::vector<Offset>{change.at, change.removed, change.inserted};
    };
    for (const char* expected : c.undone) {
      const Change next = buffer.NextUndo();
      EXPECT_EQ(fields(next), fields(buffer.Undo())) << c.name;
      EXPECT_EQ(buffer.Text(), expected) << c.name;
    }
    EXPECT_FALSE(buffer.CanUndo()) << c.name;
    EXPECT_EQ(fields(buffer.NextUndo()), fields(Change{})) << c.name;
    while (buffer.CanRedo()) {
      const Change next = buffer.NextRedo();
      EXPECT_EQ(fields(next), fields(buffer.Redo())) << c.name;
    }
    EXPECT_EQ(fields(buffer.NextRedo()), fields(Change{})) << c.name;
    EXPECT_EQ(buffer.Text(), edited) << c.name;
  }
}

TEST(TextBufferTest, AClosedStepIsNotJoined) {
  TextBuffer buffer;
  buffer.Insert(0, "a", EditKind::kTyping);
  buffer.CloseStep();
  buffer.Insert(1, "b", EditKind::kTyping);
  EXPECT_EQ(buffer.UndoSteps(), 2u);
  buffer.Undo();
  // Typing right after an undo starts afresh, and forgets the redo.
  buffer.Insert(1, "c", EditKind::kTyping);
  EXPECT_FALSE(buffer.CanRedo());
  EXPECT_EQ(buffer.Text(), "ac");
  EXPECT_EQ(buffer.UndoSteps(), 2u);
}

// Undo keeps pieces, not bytes: deleting a large text and undoing it copies nothing.
TEST(TextBufferTest, DeletingAllAndUndoingCopiesNoText) {
  constexpr std::size_t kSize = 8 << 20;
  TextBuffer buffer{std::string(kSize, 'a')};
  const std::size_t before = buffer.MemoryBytes();
  buffer.Erase(0, buffer.Size());
  EXPECT_TRUE(buffer.Empty());
  buffer.Undo();
  EXPECT_EQ(buffer.Size(), Offset(kSize));
  buffer.Redo();
  buffer.Undo();
  EXPECT_LT(buffer.MemoryBytes() - before, 4096u);
  EXPECT_GT(buffer.HistoryBytes(), 0u);
}

// A new text is taken whole or not at all: memory running short leaves the old text, its
// history and the new bytes as they were.
TEST(TextBufferTest, ANewTextThereIsNoMemoryForChangesNothing) {
  TextBuffer buffer{std::string(100, 'o')};
  buffer.Insert(0, "typed", EditKind::kTyping);
  const std::string fresh(200, 'n');
  for (int which = 0;; ++which) {
    std::string text = fresh;
    allocations = 0;
    failAt = which;
    bool failed = false;
    try {
      buffer.Assign(std::move(text));
    } catch (const std::bad_alloc&) {
      failed = true;
    }
    failAt = -1;
    if (!failed) break;
    EXPECT_EQ(buffer.Text(), "typed" + std::string(100, 'o')) << which;
    EXPECT_TRUE(buffer.CanUndo()) << which;
    EXPECT_EQ(text, fresh) << which;
  }
  EXPECT_EQ(buffer.Text(), fresh);
  EXPECT_FALSE(buffer.CanUndo());
}

TEST(TextBufferTest, ANewTextForgetsTheHistory) {
  TextBuffer buffer;
  buffer.Insert(0, "typed", EditKind::kTyping);
  buffer.Assign(std::string("loaded"));
  EXPECT_FALSE(buffer.CanUndo());
  EXPECT_TRUE(buffer.Undo().removed == 0 && buffer.Undo().inserted == 0);
  EXPECT_EQ(buffer.Text(), "loaded");
}

// Clearing the text, or loading a small one, gives back the memory of the large one before
// it, whatever its history: a string short enough to be held inline included.
TEST(TextBufferTest, ANewSmallTextReleasesTheOldText) {
  for (const std::string_view next : {std::string_view(), std::string_view("key=1"),
                                      std::string_view("a longer line of text\r\n")}) {
    SCOPED_TRACE(std::string(next));
    TextBuffer buffer{std::string(1 << 20, 'x')};
    buffer.Insert(5, std::string(1 << 16, 'y'), EditKind::kTyping);
    buffer.Erase(100, 1000);
    ASSERT_GT(buffer.MemoryBytes(), std::size_t{1} << 20);
    buffer.Assign(std::string(next));
    EXPECT_EQ(buffer.Text(), next);
    EXPECT_LT(buffer.MemoryBytes(), std::size_t{1024});
  }
}

// Added bytes are never copied to make room for more: a large edit after others takes a block
// of its own size, and the bytes written for an edit are written once, in place.
TEST(TextBufferTest, AddedBytesAreNeverCopiedForRoom) {
  constexpr std::size_t kEarlier = 4 << 20;
  constexpr std::size_t kNext = 1 << 20;
  TextBuffer buffer;
  buffer.Insert(0, std::string(kEarlier, 'a'));
  const std::string next(kNext, 'b');
  largest = 0;
  buffer.Insert(0, next);
  EXPECT_LT(largest, kEarlier);
  EXPECT_EQ(buffer.Text(), next + std::string(kEarlier, 'a'));
  // Typing after it: small blocks, however large the text added before.
  largest = 0;
  buffer.Insert(3, "x", EditKind::kTyping);
  // A block, and its string's closing NUL.
  EXPECT_LE(largest, textbuf::PieceTable::kBlockBytes + 1);
}

TEST(TextBufferTest, AnEditsBytesCanBeWrittenInPlace) {
  TextBuffer buffer{std::string("key=1\r\n")};
  int writes = 0;
  const Change change = buffer.Replace(4, 1, 5, [&writes](char* out) {
    ++writes;
    "two\r\n"sv.copy(out, 5);
  });
  EXPECT_EQ(writes, 1);
  EXPECT_EQ(change.at, 4);
  EXPECT_EQ(change.removed, 1);
  EXPECT_EQ(change.inserted, 5);
  EXPECT_EQ(buffer.Text(), "key=two\r\n\r\n");
  buffer.Undo();
  EXPECT_EQ(buffer.Text(), "key=1\r\n");
  buffer.Redo();
  EXPECT_EQ(buffer.Text(), "key=two\r\n\r\n");
  // Nothing to write and nothing removed: no change, and no write.
  EXPECT_EQ(buffer.Replace(2, 0, 0, [&writes](char*) { ++writes; }).inserted, 0);
  EXPECT_EQ(writes, 1);
}

}  // namespace
