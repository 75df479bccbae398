// The text area at its edges: edits that join the bytes around them into one character,
// memory running short in an edit, characters that the toolkit's conversions drop, and the
// layout cache next to the cuts of a long line.
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "LineLayoutCache.h"
#include "LineText.h"
#include "MemoryShort.h"
#include "TestTimes.h"
#include "TextArea.h"
#include "TextAreaFixture.h"
#include "textpos/TextLines.h"

using tarnwick_test::MemoryShort;
using textbuf::Offset;
using ui::qt::TextArea;

namespace {

// One layout cache block as it must be, found afresh.
struct Block {
  Offset start;
  Offset end;
  bool hasBreak;
  bool startsLine;
  bool last;
  QString shown;
  bool operator==(const Block&) const = default;
};

QString Describe(const Block& b) {
  return QString("[%1, %2) break %3 line %4 last %5")
      .arg(b.start)
      .arg(b.end)
      .arg(b.hasBreak)
      .arg(b.startsLine)
      .arg(b.last);
}

}  // namespace

class TextAreaLimitsTest : public TextAreaFixture {
  Q_OBJECT

  std::vector<std::string> reports;

  // Drags `data` in and drops it at the top left of the text.
  void Drop(const QMimeData& data) {
    const QPoint at(6, 6);
    QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &drop);
  }

  static std::string Bytes(const QByteArray& bytes) {
    return std::string(bytes.constData(), std::size_t(bytes.size()));
  }

 private slots:
  void init() {
    QVERIFY(OpenWindow());
    reports.clear();
    area->SetFailureReport(
        [this](const std::exception& failure) { reports.emplace_back(failure.what()); });
  }
  void cleanup() { CloseWindow(); }

  // An edit that joins the bytes around it into one character (a lone CR and a lone LF into
  // a CR LF, a lead byte and a continuation byte into a letter) leaves the caret on the new
  // character's start, and typing goes before it.
  void caretStaysOnACharacterStart_data() {
    QTest::addColumn<QByteArray>("start");
    QTest::addColumn<Offset>("anchor");
    QTest::addColumn<Offset>("caret");
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QByteArray>("edited");
    QTest::addColumn<Offset>("caretAfter");
    QTest::addColumn<QByteArray>("typed");
    const int none = Qt::NoModifier;
    QTest::newRow("Backspace between a lone CR and a lone LF")
        << QByteArray("\rX\n") << Offset(2) << Offset(2) << int(Qt::Key_Backspace) << none
        << QByteArray("\r\n") << Offset(0) << QByteArray("z\r\n");
    QTest::newRow("Delete between a lone CR and a lone LF")
        << QByteArray("\rX\n") << Offset(1) << Offset(1) << int(Qt::Key_Delete) << none
        << QByteArray("\r\n") << Offset(0) << QByteArray("z\r\n");
    QTest::newRow("Backspace between a lead byte and a continuation byte")
        << QByteArray("\xC3(\x9F") << Offset(2) << Offset(2) << int(Qt::Key_Backspace) << none
        << QByteArray("\xC3\x9F") << Offset(0) << QByteArray("z\xC3\x9F");
    QTest::newRow("cut between a lead byte and a continuation byte")
        << QByteArray("a\xC3(\x9F") << Offset(2) << Offset(3) << int(Qt::Key_X)
        << int(Qt::ControlModifier) << QByteArray("a\xC3\x9F") << Offset(1)
        << QByteArray("az\xC3\x9F");
    QTest::newRow("CR LF made by a cut, after other lines")
        << QByteArray("ab\r\nc\r--\nd") << Offset(6) << Offset(8) << int(Qt::Key_X)
        << int(Qt::ControlModifier) << QByteArray("ab\r\nc\r\nd") << Offset(5)
        << QByteArray("ab\r\ncz\r\nd");
  }

  void caretStaysOnACharacterStart() {
    QFETCH(QByteArray, start);
    QFETCH(Offset, anchor);
    QFETCH(Offset, caret);
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QByteArray, edited);
    QFETCH(Offset, caretAfter);
    QFETCH(QByteArray, typed);
    area->SetText(Bytes(start));
    area->SetSelection(anchor, caret);
    QCOMPARE(area->Caret(), caret);
    QTest::keyClick(area, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
    QCOMPARE(area->Text(), Bytes(edited));
    QCOMPARE(area->Caret(), caretAfter);
    QCOMPARE(area->Anchor(), caretAfter);
    QTest::keyClick(area, Qt::Key_Z);
    QCOMPARE(area->Text(), Bytes(typed));
    // Undone twice, the text is back, with the caret on a character start of it.
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QTest::keyClick(area, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(area->Text(), Bytes(start));
    const Offset undone = area->Caret();
    area->SetSelection(undone, undone);
    QCOMPARE(area->Caret(), undone);
  }

  // A click on a mark's box, or beside it, puts the caret at the nearer side of the mark: the
  // isolate that keeps its digits together has no width of its own.
  void clicksOnAMarkLandOnItsNearerSide_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<Offset>("mark");   // the mark's first byte
    QTest::addColumn<Offset>("after");  // and the byte after it
    QTest::newRow("an invalid byte") << QByteArray("\xC3xyz") << Offset(0) << Offset(1);
    QTest::newRow("a control, between letters") << QByteArray(
                                                       "a\x01"
                                                       "bc")
                                                << Offset(1) << Offset(2);
    QTest::newRow("a line separator") << QByteArray("ab\xE2\x80\xA8z") << Offset(2) << Offset(5);
  }
  void clicksOnAMarkLandOnItsNearerSide() {
    QFETCH(QByteArray, text);
    QFETCH(Offset, mark);
    QFETCH(Offset, after);
    area->SetText(Bytes(text));
    const QRect box = area->CharacterBox(mark);
    QVERIFY(box.width() > 8);
    const int y = box.center().y();
    const struct {
      int x;
      Offset caret;
    } clicks[] = {{box.left() + 1, mark},
                  {box.left() + box.width() / 4, mark},
                  {box.right() - box.width() / 4, after},
                  {box.right() + 1, after},
                  {box.right() + 2, after}};
    for (const auto& click : clicks) {
      QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, QPoint(click.x, y));
      QCOMPARE(area->Caret(), click.caret);
    }
  }

  // Memory running short in an edit, at each way text comes in: nothing changes, the report
  // says why, and the widget goes on working.
  void memoryShortChangesNothing_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Ctrl+V") << "paste key";
    QTest::newRow("context menu's Paste") << "paste menu";
    QTest::newRow("drop") << "drop";
    QTest::newRow("input method") << "input method";
    QTest::newRow("typing over a selection after a large paste") << "typing";
  }

  void memoryShortChangesNothing() {
    QFETCH(QString, way);
    const std::string start = "key=1\r\nname=x\r\n";
    // Bigger than what may still be allocated in one go.
    constexpr std::size_t kLimit = 256 * 1024;
    const QString large(300000, u'y');
    QApplication::clipboard()->setText(large);
    area->SetText(start);
    std::string expected = start;
    if (way == "typing") {
      QApplication::clipboard()->setText(QString(200000, u'p'));
      area->SetSelection(7, 7);
      QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
      expected.insert(7, std::string(200000, 'p'));
      QCOMPARE(area->Text(), expected);
    }
    area->SetSelection(4, 5);
    changes = 0;
    {
      // The pasted bytes fill a block of their own: the next keystroke needs a new block.
      const MemoryShort memoryShort(way == "typing" ? textbuf::PieceTable::kBlockBytes : kLimit);
      if (way == "paste key") {
        QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
      } else if (way == "paste menu") {
        std::unique_ptr<QMenu> menu(area->CreateContextMenu());
        QAction* paste = nullptr;
        for (QAction* action : menu->actions())
          if (action->text().startsWith("&Paste")) paste = action;
        QVERIFY(paste);
        paste->trigger();
      } else if (way == "drop") {
        QMimeData data;
        data.setText(large);
        Drop(data);
      } else if (way == "input method") {
        QInputMethodEvent commit;
        commit.setCommitString(large);
        QApplication::sendEvent(area, &commit);
      } else {
        QTest::keyClick(area, Qt::Key_Z);
      }
    }
    QCOMPARE(area->Text(), expected);
    QCOMPARE(changes, 0);
    QCOMPARE(reports, std::vector<std::string>{"Le texte dépasse la capacité du mémo"});
    // Nothing was half done: the selection is where it was, and typing replaces it.
    if (way != "drop") {
      QCOMPARE(area->Anchor(), Offset(4));
      QCOMPARE(area->Caret(), Offset(5));
    }
    area->SetSelection(4, 5);
    QTest::keyClick(area, Qt::Key_2);
    expected.replace(4, 1, "2");
    QCOMPARE(area->Text(), expected);
    QCOMPARE(changes, 1);
  }

  // Another program's text, offered but not readable for want of memory (the toolkit then
  // gives an empty text, as on X11), is reported every time, by every way text comes in;
  // once memory is there again it is inserted.
  void anUnreadableTextIsReportedEveryTime_data() {
    QTest::addColumn<QString>("way");
    QTest::newRow("Ctrl+V") << "paste key";
    QTest::newRow("context menu's Paste") << "paste menu";
    QTest::newRow("middle button") << "middle button";
    QTest::newRow("drop") << "drop";
  }
  void anUnreadableTextIsReportedEveryTime() {
    QFETCH(QString, way);
    // Made when read, as the toolkit reads another program's text.
    class OtherProgramsText : public QMimeData {
     public:
      QStringList formats() const override { return {QStringLiteral("text/plain")}; }
      bool hasFormat(const QString& mime) const override { return formats().contains(mime); }

     protected:
      QVariant retrieveData(const QString& mime, QMetaType) const override {
        if (!hasFormat(mime)) return {};
        try {
          const std::string made(300000, 'y');
          return QByteArray(made.data(), qsizetype(made.size()));
        } catch (const std::bad_alloc&) {
          return {};
        }
      }
    };
    QClipboard* clipboard = QApplication::clipboard();
    const QClipboard::Mode mode =
        way == "middle button" ? QClipboard::Selection : QClipboard::Clipboard;
    if (mode == QClipboard::Selection && !clipboard->supportsSelection())
      QSKIP("this platform has no primary selection");
    auto* offered = new OtherProgramsText;
    clipboard->setMimeData(offered, mode);
    const std::string start = "key=1\r\n";
    area->SetText(start);
    std::unique_ptr<QMenu> menu(area->CreateContextMenu());
    QAction* paste = nullptr;
    for (QAction* action : menu->actions())
      if (action->text().startsWith("&Paste")) paste = action;
    QVERIFY(paste && paste->isEnabled());
    changes = 0;
    auto bringIn = [&] {
      area->SetSelection(0, 0);
      if (way == "paste key") {
        QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
      } else if (way == "paste menu") {
        paste->trigger();
      } else if (way == "middle button") {
        QTest::mouseClick(area->viewport(), Qt::MiddleButton, {}, QPoint(6, 6));
      } else {
        Drop(*offered);
      }
    };
    {
      const MemoryShort memoryShort(256 * 1024);
      bringIn();
      bringIn();
    }
    QCOMPARE(area->Text(), start);
    QCOMPARE(changes, 0);
    QCOMPARE(reports, std::vector<std::string>(2, "Le texte dépasse la capacité du mémo"));
    bringIn();
    QCOMPARE(area->Text(), std::string(300000, 'y') + start);
    QCOMPARE(reports.size(), std::size_t(2));
  }

  // A byte order mark, a non-character and the last code point come back whole through cut,
  // paste, copy and drop; the mark shows as a box with its bytes, not as nothing.
  void everyCharacterSurvivesTheClipboard() {
    const std::string text =
        "\xEF\xBB\xBFkey=\xEF\xBF\xBE"
        "a\xF4\x8F\xBF\xBF\r\n";
    const QString shown = QChar(0xFEFF) + QString("key=") + QChar(0xFFFE) + "a" +
                          QString::fromUcs4(U"\U0010FFFF", 1) + "\n";
    area->SetText(text);
    QTest::keyClick(area, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(area, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QApplication::clipboard()->text(), shown);
    QTest::keyClick(area, Qt::Key_X, Qt::ControlModifier);
    QCOMPARE(area->Text(), std::string());
    QTest::keyClick(area, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(area->Text(), text);
    // Dropped at the start.
    QMimeData data;
    data.setText(shown);
    area->SetText("");
    Drop(data);
    QCOMPARE(area->Text(), text);
    // A box with its three bytes, as wide as other marks.
    const ui::qt::LineText line("a\xEF\xBB\xBF", text::Utf8());
    QCOMPARE(line.Marks().size(), std::size_t(1));
    QVERIFY(line.Display().contains("EFBBBF"));
    QVERIFY(line.IsStop(1));
    QVERIFY(line.IsStop(4));
  }

  // The layout cache after an edit next to a cut of a long line: every block it gives equals
  // one found afresh, at the edit's place and `shifts` bytes either side of it. After the edit
  // come short lines, which it keeps and moves; or, for edits that move what follows by one
  // or two bytes either way, a line of two blocks and more, whose cuts (counted from the
  // text's start) move with it, or a line just over a block that the edit moves onto a cut,
  // after a line that pads it to `lineAt`.
  void layoutCacheEqualsAFreshLayout_data() {
    QTest::addColumn<QByteArray>("around");
    QTest::addColumn<Offset>("at");
    QTest::addColumn<Offset>("removed");
    QTest::addColumn<QByteArray>("inserted");
    QTest::addColumn<QByteArray>("after");
    QTest::addColumn<Offset>("lineAt");
    QTest::addColumn<Offset>("shifts");
    using textpos::kBlockBytes;
    struct Edit {
      const char* name;
      QByteArray around;
      Offset at;  // from the cut
      Offset removed;
      QByteArray inserted;
      bool longAfter;  // also with long lines after it
    };
    // kBlockBytes - 1 bytes of 'a' come before `around`, so that its second byte is at the cut.
    const Edit edits[] = {
        {"lone CR before the cut meets an LF", "\rx\nbbbb", 0, 1, {}, true},
        {"CR put before an LF at the cut", "a\nbbbb", 0, 0, "\r", true},
        {"CR LF at the cut split", "\r\nbbbb", 0, 0, "x", false},
        {"lead byte put before continuation bytes at the cut",
         "a\x9F\x91\x8D"
         "bbbb",
         -1, 1, "\xF0", false},
        {"continuation bytes at the cut joined to a lead",
         "\xF0x\x9F\x91\x8D"
         "bbbb",
         0,
         1,
         {},
         false},
        {"line break taken out before the cut", "\r\nbbbb", -1, 2, {}, true},
        {"line break put in before the cut", "abbbb", -4, 0, "\r\n", true},
    };
    const QByteArray shortLines = "\r\nshort\r\nend";
    const QByteArray longer = "\r\n" + QByteArray(2 * kBlockBytes + 5, 'c') + "\r\nend";
    // Uncut where it starts, 4 bytes before the second cut or a byte after it; cut once moved
    // up to two bytes towards it.
    const QByteArray overABlock = "\r\n" + QByteArray(kBlockBytes + 3, 'c') + "\r\nend";
    // Each pass lays out lines of a block and more: the long lines after the edit are tried
    // at the edit's place only, so that a row stays short in the sanitizers' build.
    for (const Edit& e : edits) {
      QTest::addRow("%s, short lines after", e.name)
          << e.around << kBlockBytes + e.at << e.removed << e.inserted << shortLines << Offset(0)
          << Offset(3);
      if (!e.longAfter) continue;
      const Offset delta = e.inserted.size() - e.removed;
      QTest::addRow("%s, a line of two blocks and more after", e.name)
          << e.around << kBlockBytes + e.at << e.removed << e.inserted << longer << Offset(0)
          << Offset(0);
      QTest::addRow("%s, a line just over a block moved onto a cut", e.name)
          << e.around << kBlockBytes + e.at << e.removed << e.inserted << overABlock
          << (delta > 0 ? 2 * kBlockBytes - 4 : 2 * kBlockBytes + 1) << Offset(0);
    }
  }

  void layoutCacheEqualsAFreshLayout() {
    QFETCH(QByteArray, around);
    QFETCH(Offset, at);
    QFETCH(Offset, removed);
    QFETCH(QByteArray, inserted);
    QFETCH(QByteArray, after);
    QFETCH(Offset, lineAt);
    QFETCH(Offset, shifts);
    for (Offset shift = -shifts; shift <= shifts; ++shift) {
      std::string text(std::size_t(textpos::kBlockBytes - 1 + shift), 'a');
      text += Bytes(around);
      if (lineAt > 0) {
        // A line of padding, so that the line after its break starts at `lineAt`.
        text += "\r\n";
        text.append(std::size_t(lineAt - 2 - Offset(text.size())), 'p');
      }
      text += Bytes(after);
      textbuf::TextBuffer buffer{std::move(text)};
      ui::qt::LineLayoutCache cache(buffer, text::Utf8());
      cache.SetFormat(area->font(), false, 300);
      auto walk = [&](bool fresh) {
        std::vector<Block> blocks;
        for (Offset start = 0;;) {
          Block block;
          if (fresh) {
            const textpos::BlockEnd end = textpos::BlockEndOf(buffer, start, text::Utf8());
            block = {start,
                     end.end,
                     end.hasBreak,
                     textpos::IsLineStart(buffer, start),
                     !end.hasBreak && end.end >= buffer.Size(),
                     ui::qt::LineText(buffer.Read(start, end.end - start), text::Utf8()).Display()};
          } else {
            const ui::qt::LaidOutLine& line = cache.Line(start);
            block = {line.start,      line.end,  line.hasBreak,
                     line.startsLine, line.last, line.text.Display()};
          }
          blocks.push_back(block);
          if (block.last || blocks.size() > 100) break;
          start = block.hasBreak ? block.end + 2 : block.end;
        }
        return blocks;
      };
      walk(false);
      const textbuf::Change change =
          buffer.Replace(at + shift, removed, Bytes(inserted), textbuf::EditKind::kOther);
      cache.Edited(change);
      const std::vector<Block> kept = walk(false);
      const std::vector<Block> fresh = walk(true);
      QCOMPARE(kept.size(), fresh.size());
      for (std::size_t i = 0; i < kept.size(); ++i)
        QVERIFY2(kept[i] == fresh[i], qPrintable(QString("shifted by %1: kept %2, fresh %3")
                                                     .arg(shift)
                                                     .arg(Describe(kept[i]))
                                                     .arg(Describe(fresh[i]))));
    }
  }
};

TARNWICK_WIDGET_TEST_MAIN(TextAreaLimitsTest)

#include "TextAreaLimitsTest.moc"
