// Character offsets over bytes: the counts kept per chunk agree with counting the whole text
// afresh, before and after edits anywhere, chunk bounds included.
#include <QTest>
#include <random>
#include <string>
#include <vector>

#include "CharacterIndex.h"
#include "InputText.h"
#include "TestTimes.h"

using textbuf::Offset;
using ui::qt::CharacterIndex;

class CharacterIndexTest : public QObject {
  Q_OBJECT

  const text::CodePage& page = text::Utf8();
  QString Accessible(std::string_view bytes) const {
    return ui::qt::PlainText(bytes, page, ui::qt::MarkText::kReplacement);
  }
  // The bytes over which the index keeps one count.
  static constexpr Offset kChunk = CharacterIndex::kChunkBytes;

  // Character positions of `buffer`, checked against the accessible form of its bytes: some
  // at random and those around each chunk's bound, where counts are carried over. Each check
  // converts the text before it afresh, so they are few enough for a busy sanitizer build.
  void CheckAgainstFreshCount(const textbuf::TextBuffer& buffer, CharacterIndex& index) {
    const QString all = Accessible(buffer.Text());
    QCOMPARE(index.Count(), Offset(all.size()));
    std::vector<Offset> characters;
    std::mt19937 random(7);
    for (int i = 0; i < 24; ++i)
      characters.push_back(Offset(random() % std::uint32_t(all.size() + 1)));
    for (Offset bound = kChunk; bound < buffer.Size(); bound += kChunk) {
      const Offset around = index.CharacterOf(bound);
      for (const Offset character : {around - 1, around, around + 1})
        if (character >= 0 && character <= Offset(all.size())) characters.push_back(character);
    }
    for (const Offset character : characters) {
      const Offset byte = index.ByteOf(character);
      // The byte starts the character, or the pair of surrogates that holds it.
      const Offset before = Offset(Accessible(buffer.Read(0, byte)).size());
      QVERIFY2(
          before == character || (before == character - 1 && all[character - 1].isHighSurrogate()),
          qPrintable(
              QString("character %1 at byte %2 counts %3").arg(character).arg(byte).arg(before)));
      QCOMPARE(index.CharacterOf(byte), before);
    }
  }

  // Text of every kind over several chunks: ASCII, CR LF, two-, three- and four-byte
  // characters, invalid bytes, lone CR and LF, NUL, controls, a C1 control, a line separator
  // and U+FEFF.
  static std::string Mixed(std::size_t size) {
    static const std::string_view kPieces[] = {
        "key = value", "\r\n",     "\xC3\xA9",     "\xE2\x82\xAC", "\xF0\x9F\x91\x8D",
        "\xFF",        "\r",       "\n",           "\xC3",         std::string_view("\0", 1),
        "\x01",        "\xC2\x85", "\xE2\x80\xA8", "\xEF\xBB\xBF"};
    std::mt19937 random(3);
    std::string text;
    while (text.size() < size) text += kPieces[random() % std::size(kPieces)];
    return text;
  }

 private slots:
  void countsAgreeWithTheWholeText() {
    textbuf::TextBuffer buffer{Mixed(200000)};
    CharacterIndex index(buffer, page);
    CheckAgainstFreshCount(buffer, index);
  }

  void bytesComeBackFromTheirCharacters() {
    std::string lines;
    for (int i = 0; lines.size() < 300000; ++i)
      lines += "key_" + std::to_string(i) + " = some/path/to/a/value.txt\r\n";
    textbuf::TextBuffer buffer{std::string(lines)};
    CharacterIndex index(buffer, page);
    for (Offset at = 0; at < buffer.Size(); at += 9973) {
      if (lines[std::size_t(at)] == '\n') continue;  // inside a CR LF: no character starts
      QCOMPARE(index.ByteOf(index.CharacterOf(at)), at);
    }
  }

  void editsKeepTheCountsRight() {
    textbuf::TextBuffer buffer{Mixed(200000)};
    CharacterIndex index(buffer, page);
    QVERIFY(index.Count() > 0);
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
    QCOMPARE(index.Count(), Offset(0));
    index.Edited(buffer.Undo());
    CheckAgainstFreshCount(buffer, index);
  }

  // Edits next to a chunk's bound that join or split the characters across it: the kept
  // count equals a fresh one after each.
  void editsAtAChunkBoundKeepTheCount_data() {
    QTest::addColumn<QByteArray>("around");
    QTest::addColumn<int>("lead");
    QTest::addColumn<Offset>("at");
    QTest::addColumn<Offset>("removed");
    QTest::addColumn<QByteArray>("inserted");
    // `lead` bytes of 'a' come before `around`; the edit is at byte `at`.
    QTest::newRow("four-byte character loses its third byte")
        << QByteArray(
               "\xF0\x9F\x91\x8D\x8D"
               "bbbb")
        << int(kChunk - 1) << (kChunk + 1) << Offset(1) << QByteArray();
    QTest::newRow("continuation bytes after a lead joined by an erase")
        << QByteArray(
               "\xF0\x41\x9F\x91\x8D"
               "bbbb")
        << int(kChunk - 2) << (kChunk - 1) << Offset(1) << QByteArray();
    QTest::newRow("lead put before continuation bytes at the bound")
        << QByteArray(
               "\x9F\x91\x8D\x8D"
               "bbbb")
        << int(kChunk - 1) << (kChunk - 1) << Offset(0) << QByteArray("\xF0");
    QTest::newRow("CR put before an LF at the bound")
        << QByteArray(
               "\n"
               "bbbb")
        << int(kChunk) << kChunk << Offset(0) << QByteArray("\r");
    QTest::newRow("CR LF split at the bound")
        << QByteArray(
               "\r\n"
               "bbbb")
        << int(kChunk - 1) << kChunk << Offset(0) << QByteArray("x");
    QTest::newRow("lead erased before its continuations at the bound")
        << QByteArray(
               "\xF0\x9F\x91\x8D"
               "bbbb")
        << int(kChunk - 2) << (kChunk - 2) << Offset(1) << QByteArray();
  }

  void editsAtAChunkBoundKeepTheCount() {
    QFETCH(QByteArray, around);
    QFETCH(int, lead);
    QFETCH(Offset, at);
    QFETCH(Offset, removed);
    QFETCH(QByteArray, inserted);
    // Before and after every byte near the bound, too.
    for (Offset shift = -6; shift <= 6; ++shift) {
      std::string text(std::size_t(lead + shift), 'a');
      text.append(around.constData(), std::size_t(around.size()));
      textbuf::TextBuffer buffer{std::move(text)};
      CharacterIndex index(buffer, page);
      QVERIFY(index.Count() > 0);
      const textbuf::Change change =
          buffer.Replace(at + shift, removed,
                         std::string_view(inserted.constData(), std::size_t(inserted.size())));
      index.Edited(change);
      const Offset fresh = Offset(Accessible(buffer.Text()).size());
      QVERIFY2(index.Count() == fresh, qPrintable(QString("shifted by %1: %2 kept, %3 counted")
                                                      .arg(shift)
                                                      .arg(index.Count())
                                                      .arg(fresh)));
      index.Edited(buffer.Undo());
      QCOMPARE(index.Count(), Offset(Accessible(buffer.Text()).size()));
    }
  }
};

TARNWICK_GUILESS_TEST_MAIN(CharacterIndexTest)
#include "CharacterIndexTest.moc"
