// Character offsets over bytes: the counts kept per chunk agree with counting the whole text
// afresh, before and after edits anywhere, chunk bounds included.
#include "textpos/CharacterIndex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "text/CharacterRule.h"

// Allocations made while `counting` is set: a question that copied its part of the text would
// make one.
namespace {
std::atomic<bool> counting{false};
std::atomic<int> allocations{0};
// Kept out of line, so that the compiler does not pair a block of operator new with free.
[[gnu::noinline]] void Release(void* block) noexcept { std::free(block); }
}  // namespace

void* operator new(std::size_t size) {
  if (counting) ++allocations;
  if (void* block = std::malloc(size == 0 ? 1 : size)) return block;
  throw std::bad_alloc();
}
void operator delete(void* block) noexcept { Release(block); }
void operator delete(void* block, std::size_t) noexcept { Release(block); }

namespace {

using textbuf::Offset;
using textpos::CharacterIndex;

const text::CodePage& page = text::Utf8();

// The units of the accessible form of `bytes`, read afresh from their start.
Offset Accessible(std::string_view bytes) { return Offset(text::CharacterRule(page).Units(bytes)); }

// Unit by unit, true where a unit is the first of a surrogate pair.
std::vector<bool> PairStarts(std::string_view bytes) {
  const text::CharacterRule rule(page);
  std::vector<bool> starts;
  for (std::size_t at = 0; at < bytes.size();) {
    const text::Character character = rule.At(bytes.substr(at));
    starts.push_back(character.Units() == 2);
    if (character.Units() == 2) starts.push_back(false);
    at += character.length;
  }
  return starts;
}

// The bytes over which the index keeps one count.
constexpr Offset kChunk = CharacterIndex::kChunkBytes;

// Character positions of `buffer`, checked against the accessible form of its bytes: some
// at random and those around each chunk's bound, where counts are carried over. Each check
// reads the text before it afresh, so they are few enough for a busy sanitizer build.
void CheckAgainstFreshCount(const textbuf::TextBuffer& buffer, CharacterIndex& index) {
  const std::string text = buffer.Text();
  const std::vector<bool> pairs = PairStarts(text);
  const auto all = Offset(pairs.size());
  ASSERT_EQ(index.Count(), all);
  std::vector<Offset> characters;
  std::mt19937 random(7);
  for (int i = 0; i < 24; ++i) characters.push_back(Offset(random() % std::uint32_t(all + 1)));
  for (Offset bound = kChunk; bound < buffer.Size(); bound += kChunk) {
    const Offset around = index.CharacterOf(bound);
    for (const Offset character : {around - 1, around, around + 1})
      if (character >= 0 && character <= all) characters.push_back(character);
  }
  for (const Offset character : characters) {
    const Offset byte = index.ByteOf(character);
    // The byte starts the character, or the pair of surrogates that holds it.
    const Offset before = Accessible(std::string_view(text).substr(0, std::size_t(byte)));
    EXPECT_TRUE(before == character ||
                (before == character - 1 && pairs[std::size_t(character - 1)]))
        << "character " << character << " at byte " << byte << " counts " << before;
    EXPECT_EQ(index.CharacterOf(byte), before);
  }
}

// Text of every kind over several chunks: ASCII, CR LF, two-, three- and four-byte
// characters, invalid bytes, lone CR and LF, NUL, controls, a C1 control, a line separator
// and U+FEFF.
std::string Mixed(std::size_t size) {
  static const std::string_view kPieces[] = {
      "key = value", "\r\n",     "\xC3\xA9",     "\xE2\x82\xAC", "\xF0\x9F\x91\x8D",
      "\xFF",        "\r",       "\n",           "\xC3",         std::string_view("\0", 1),
      "\x01",        "\xC2\x85", "\xE2\x80\xA8", "\xEF\xBB\xBF"};
  std::mt19937 random(3);
  std::string text;
  while (text.size() < size) text += kPieces[random() % std::size(kPieces)];
  return text;
}

TEST(CharacterIndex, CountsAgreeWithTheWholeText) {
  textbuf::TextBuffer buffer{Mixed(200000)};
  CharacterIndex index(buffer, page);
  CheckAgainstFreshCount(buffer, index);
}

TEST(CharacterIndex, BytesComeBackFromTheirCharacters) {
  std::string lines;
  for (int i = 0; lines.size() < 300000; ++i)
    lines += "key_" + std::to_string(i) + " = some/path/to/a/value.txt\r\n";
  textbuf::TextBuffer buffer{std::string(lines)};
  CharacterIndex index(buffer, page);
  for (Offset at = 0; at < buffer.Size(); at += 9973) {
    if (lines[std::size_t(at)] == '\n') continue;  // inside a CR LF: no character starts
    EXPECT_EQ(index.ByteOf(index.CharacterOf(at)), at);
  }
}

TEST(CharacterIndex, EditsKeepTheCountsRight) {
  textbuf::TextBuffer buffer{Mixed(200000)};
  CharacterIndex index(buffer, page);
  ASSERT_GT(index.Count(), 0);
  std::mt19937 random(11);
  const char* const kInserts[] = {"", "x", "\r\n", "\n", "\xF0\x9F", "\x91\x8D", "\xE2\x82\xAC"};
  for (int i = 0; i < 60; ++i) {
    // Near chunk bounds half of the time.
    Offset at = Offset(random() % std::uint32_t(buffer.Size() + 1));
    if (i % 2 == 0) at = std::min(buffer.Size(), kChunk * (1 + i % 3) + i % 5 - 2);
    const Offset count = Offset(random() % 6);
    const textbuf::Change change = buffer.Replace(at, count, kInserts[random() % 7]);
    if (change.removed != 0 || change.inserted != 0) index.Edited(change);
    if (i % 3 == 0) {
      const textbuf::Change undone = buffer.Undo();
      if (undone.removed != 0 || undone.inserted != 0) index.Edited(undone);
    }
  }
  CheckAgainstFreshCount(buffer, index);
  // A whole text taken out and put back.
  const textbuf::Change cleared = buffer.Erase(0, buffer.Size());
  index.Edited(cleared);
  EXPECT_EQ(index.Count(), 0);
  index.Edited(buffer.Undo());
  CheckAgainstFreshCount(buffer, index);
}

// Edits next to a chunk's bound that join or split the characters across it: the kept
// count equals a fresh one after each.
TEST(CharacterIndex, EditsAtAChunkBoundKeepTheCount) {
  struct Edit {
    const char* name;
    std::string_view around;  // `lead` bytes of 'a' come before it
    Offset lead;
    Offset at;  // where the edit is
    Offset removed;
    std::string_view inserted;
  };
  const Edit edits[] = {
      {"four-byte character loses its third byte",
       "\xF0\x9F\x91\x8D\x8D"
       "bbbb",
       kChunk - 1, kChunk + 1, 1, ""},
      {"continuation bytes after a lead joined by an erase",
       "\xF0\x41\x9F\x91\x8D"
       "bbbb",
       kChunk - 2, kChunk - 1, 1, ""},
      {"lead put before continuation bytes at the bound",
       "\x9F\x91\x8D\x8D"
       "bbbb",
       kChunk - 1, kChunk - 1, 0, "\xF0"},
      {"CR put before an LF at the bound", "\nbbbb", kChunk, kChunk, 0, "\r"},
      {"CR LF split at the bound", "\r\nbbbb", kChunk - 1, kChunk, 0, "x"},
      {"lead erased before its continuations at the bound",
       "\xF0\x9F\x91\x8D"
       "bbbb",
       kChunk - 2, kChunk - 2, 1, ""},
  };
  for (const Edit& e : edits) {
    // Before and after every byte near the bound, too.
    for (Offset shift = -6; shift <= 6; ++shift) {
      SCOPED_TRACE(std::string(e.name) + ", shifted by " + std::to_string(shift));
      std::string text(std::size_t(e.lead + shift), 'a');
      text += e.around;
      textbuf::TextBuffer buffer{std::move(text)};
      CharacterIndex index(buffer, page);
      ASSERT_GT(index.Count(), 0);
      const textbuf::Change change = buffer.Replace(e.at + shift, e.removed, e.inserted);
      index.Edited(change);
      EXPECT_EQ(index.Count(), Accessible(buffer.Text())) << "kept, then counted afresh";
      index.Edited(buffer.Undo());
      EXPECT_EQ(index.Count(), Accessible(buffer.Text()));
    }
  }
}

// A text whose pieces end inside characters and between the CR and LF of a break, as edits
// leave it: every question answers as a fresh count of the bytes does, and makes no copy of
// the text (no allocation at all).
TEST(CharacterIndex, QuestionsReadTheTextWhereItLies) {
  const std::string text = Mixed(3 * std::size_t(kChunk) + 1000);
  textbuf::TextBuffer buffer{std::string(text)};
  // A byte put back over itself splits the piece before and after it.
  std::mt19937 random(5);
  for (int i = 0; i < 400; ++i) {
    const Offset at = Offset(random() % std::uint32_t(text.size()));
    buffer.Replace(at, 1, text.substr(std::size_t(at), 1));
  }
  ASSERT_EQ(buffer.Text(), text);
  ASSERT_GT(buffer.Pieces().size(), 400u);
  CharacterIndex index(buffer, page);
  CheckAgainstFreshCount(buffer, index);
  const std::vector<bool> pairs = PairStarts(text);
  for (int i = 0; i < 200; ++i) {
    const Offset character = Offset(random() % std::uint32_t(pairs.size()));
    allocations = 0;
    counting = true;
    const Offset byte = index.ByteOf(character);
    const Offset back = index.CharacterOf(byte);
    counting = false;
    EXPECT_EQ(allocations, 0) << "character " << character;
    const Offset before = Accessible(std::string_view(text).substr(0, std::size_t(byte)));
    EXPECT_EQ(back, before);
    EXPECT_TRUE(before == character ||
                (before == character - 1 && pairs[std::size_t(character - 1)]))
        << "character " << character << " at byte " << byte << " counts " << before;
  }
}

}  // namespace
