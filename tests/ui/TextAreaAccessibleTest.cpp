// What screen readers get from the text area: the caret told with every selection step, the
// line as shown when a line wraps, marks read as characters of their own, so that a NUL
// ends nothing, items by characters, words and lines that hold the offset asked for, edits
// told so that a copy of the text kept from the events stays right, and answers cut short,
// never a failure, when memory runs short.
#include <QAccessible>
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../AllocationFaults.h"
#include "AccessibilityRecorder.h"
#include "AccessibleEdit.h"
#include "TestTimes.h"
#include "TextArea.h"
#include "TextAreaFixture.h"

using ui::qt::TextArea;
using Offset = textbuf::Offset;

namespace {

constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;

struct KeyCase {
  std::string text;
  Offset anchor = 0;  // bytes
  Offset caret = 0;
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers modifiers;
  QStringList events;
};

const QString kReplacement = QString(QChar(QChar::ReplacementCharacter));

// What an edit does with the selection from `anchor` to `caret` (bytes).
// A move drags it to the end of the text.
enum class Act { kDelete, kBackspace, kType, kUndoDelete, kMove };

struct EditCase {
  std::string text;
  Offset anchor = 0;
  Offset caret = 0;
  Act act = Act::kDelete;
  std::string edited;
  QString reads;       // the accessible text after the edit
  QStringList events;  // the text events, in characters
  QString typed;       // for kType
};

// Typing or deleting, then undoing and redoing it: the events of each step.
struct HistoryCase {
  std::string text;
  Offset anchor = 0;
  Offset caret = 0;
  QString typed;  // typed in place of the selection; empty: Backspace
  QStringList edited;
  QStringList undone;
  QStringList redone;
};

// Where a boundary item was found: its offsets and text.
struct Item {
  int start = -1;
  int end = -1;
  QString text;
};

const char* NameOf(QAccessible::TextBoundaryType type) {
  switch (type) {
    case QAccessible::CharBoundary:
      return "character";
    case QAccessible::WordBoundary:
      return "word";
    default:
      return "line";
  }
}

}  // namespace

Q_DECLARE_METATYPE(KeyCase)
Q_DECLARE_METATYPE(EditCase)
Q_DECLARE_METATYPE(HistoryCase)

class TextAreaAccessibleTest : public TextAreaFixture {
  Q_OBJECT

  AccessibilityRecorder* events = nullptr;  // the caret, the selection and the edits told

  QAccessibleTextInterface* Text() const {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(area);
    return accessible ? accessible->textInterface() : nullptr;
  }

  // The whole accessible text, as a screen reader reads it.
  QString Reads() const { return Text()->text(0, Text()->characterCount()); }

  // Drags the selection with the mouse and drops it after the end of the (last) line, as a
  // move.
  void DragSelectionToTheEnd() {
    QWidget* view = area->viewport();
    area->SetDragRunner([this, view](QDrag& drag, Qt::DropActions actions) {
      const QPoint at(view->width() - 2, area->CharacterBox(area->Size()).center().y());
      QDragEnterEvent enter(at, actions, drag.mimeData(), Qt::LeftButton, {});
      QApplication::sendEvent(view, &enter);
      QDropEvent drop(at, actions, drag.mimeData(), Qt::LeftButton, {});
      drop.setDropAction(Qt::MoveAction);
      QApplication::sendEvent(view, &drop);
      return drop.dropAction();
    });
    // Pressed on the selection's last character.
    const QPointF from = area->CharacterBox(std::max(area->Anchor(), area->Caret()) - 1).center();
    QMouseEvent press(QEvent::MouseButtonPress, from, view->mapToGlobal(from), Qt::LeftButton,
                      Qt::LeftButton, {});
    QApplication::sendEvent(view, &press);
    const QPointF away = from + QPointF(0, QApplication::startDragDistance() + 1);
    QMouseEvent move(QEvent::MouseMove, away, view->mapToGlobal(away), Qt::NoButton, Qt::LeftButton,
                     {});
    QApplication::sendEvent(view, &move);
  }

 private slots:
  void init() {
    QVERIFY(OpenWindow());
    events = &AccessibilityRecorder::Into(*area, AccessibilityRecorder::Kinds::kAll);
  }
  void cleanup() { CloseWindow(); }

  // Each step of the caret is told, after the selection when there is one or one just went;
  // positions in characters (é is two bytes, one character).
  void caretIsToldWithEverySelectionStep_data() {
    QTest::addColumn<KeyCase>("c");
    QTest::newRow("Shift+Right") << KeyCase{"abc def",     0,      0,
                                            Qt::Key_Right, kShift, {"selection 0 1", "caret 1"}};
    QTest::newRow("Shift+Right, further")
        << KeyCase{"abc def", 0, 1, Qt::Key_Right, kShift, {"selection 0 2", "caret 2"}};
    QTest::newRow("Shift+Left, backwards")
        << KeyCase{"abc def", 3, 3, Qt::Key_Left, kShift, {"selection 2 3", "caret 2"}};
    QTest::newRow("Shift+Left, back onto the anchor")
        << KeyCase{"abc def", 0, 1, Qt::Key_Left, kShift, {"selection 0 0", "caret 0"}};
    QTest::newRow("Ctrl+Shift+Right")
        << KeyCase{"abc def", 0, 0, Qt::Key_Right, kCtrl | kShift, {"selection 0 4", "caret 4"}};
    QTest::newRow("Shift+End") << KeyCase{"abc def",   2,      2,
                                          Qt::Key_End, kShift, {"selection 2 7", "caret 7"}};
    QTest::newRow("Shift+Down") << KeyCase{"ab\r\ncd",   1,      1,
                                           Qt::Key_Down, kShift, {"selection 1 4", "caret 4"}};
    QTest::newRow("Shift+Right over a two-byte character")
        << KeyCase{"\xC3\xA9t\xC3\xA9", 0, 2, Qt::Key_Right, kShift, {"selection 0 2", "caret 2"}};
    QTest::newRow("Right, which ends the selection")
        << KeyCase{"abc def", 0, 2, Qt::Key_Right, Qt::NoModifier, {"selection 2 2", "caret 2"}};
    QTest::newRow("Right, nothing selected")
        << KeyCase{"abc def", 1, 1, Qt::Key_Right, Qt::NoModifier, {"caret 2"}};
  }
  void caretIsToldWithEverySelectionStep() {
    QFETCH(KeyCase, c);
    area->SetText(c.text);
    area->SetSelection(c.anchor, c.caret);
    events->log.clear();
    QTest::keyClick(area, c.key, c.modifiers);
    QCOMPARE(events->log, c.events);
  }

  // An edit can change how the bytes next to it read: they join into one character, or one
  // comes apart. The events widen the span they tell to where the old and new text read alike
  // again, so that applying them to the old accessible text gives the new one exactly.
  void editsTellHowTheBytesAroundThemReadNow_data() {
    QTest::addColumn<EditCase>("c");
    const QString r = kReplacement;
    const QString sharpS = QString::fromUtf8("\xC3\x9F");
    const QString euro = QString::fromUtf8("\xE2\x82\xAC");
    const QString thumb = QString::fromUtf8("\xF0\x9F\x91\x8D");
    const QString e = QString::fromUtf8("\xC3\xA9");
    QTest::newRow("Delete between a lead and its continuation joins them")
        << EditCase{"\xC3(\x9F",
                    1,
                    1,
                    Act::kDelete,
                    "\xC3\x9F",
                    sharpS,
                    {"remove 0 " + r + "(" + r, "insert 0 " + sharpS},
                    {}};
    QTest::newRow("Backspace between a lead and its continuation joins them")
        << EditCase{"\xC3(\x9F",
                    2,
                    2,
                    Act::kBackspace,
                    "\xC3\x9F",
                    sharpS,
                    {"remove 0 " + r + "(" + r, "insert 0 " + sharpS},
                    {}};
    QTest::newRow("a selection deleted joins its ends")
        << EditCase{"\xC3(x)\x9F",
                    1,
                    4,
                    Act::kDelete,
                    "\xC3\x9F",
                    sharpS,
                    {"remove 0 " + r + "(x)" + r, "insert 0 " + sharpS},
                    {}};
    QTest::newRow("the last byte completes a three-byte character")
        << EditCase{"a\xE2\x82X\xAC",
                    3,
                    3,
                    Act::kDelete,
                    "a\xE2\x82\xAC",
                    "a" + euro,
                    {"remove 1 " + r + r + "X" + r, "insert 1 " + euro},
                    {}};
    QTest::newRow("the last byte completes a pair of units")
        << EditCase{"\xF0\x9F\x91x\x8D",
                    4,
                    4,
                    Act::kBackspace,
                    "\xF0\x9F\x91\x8D",
                    thumb,
                    {"remove 0 " + r + r + r + "x" + r, "insert 0 " + thumb},
                    {}};
    // The span read around the edit starts and ends among bytes that are marks on their own.
    const std::string marks(10, '\x80');
    QTest::newRow("far from the text's ends, among stray continuation bytes")
        << EditCase{marks + "\xF0\x9F\x91x\x8D" + marks,
                    14,
                    14,
                    Act::kBackspace,
                    marks + "\xF0\x9F\x91\x8D" + marks,
                    QString(10, r[0]) + thumb + QString(10, r[0]),
                    {"remove 10 " + r + r + r + "x" + r, "insert 10 " + thumb},
                    {}};
    QTest::newRow("a lone CR and a lone LF join into a line break") << EditCase{
        "a\rX\nb", 2, 2, Act::kDelete, "a\r\nb", "a\nb", {"remove 1 " + r + "X" + r, "insert 1 \n"},
        {}};
    QTest::newRow("undone, a character comes apart")
        << EditCase{"\xC3(\x9F",
                    1,
                    1,
                    Act::kUndoDelete,
                    "\xC3(\x9F",
                    r + "(" + r,
                    {"remove 0 " + sharpS, "insert 0 " + r + "(" + r},
                    {}};
    QTest::newRow("undone, a line break comes apart")
        << EditCase{"a\rX\nb",
                    2,
                    2,
                    Act::kUndoDelete,
                    "a\rX\nb",
                    "a" + r + "X" + r + "b",
                    {"remove 1 \n", "insert 1 " + r + "X" + r},
                    {}};
    QTest::newRow("a continuation moved after its lead joins it")
        << EditCase{"\xAC\xE2\x82",
                    0,
                    1,
                    Act::kMove,
                    "\xE2\x82\xAC",
                    euro,
                    {"remove 0 " + r + r + r, "insert 0 " + euro},
                    {}};
    QTest::newRow("bytes moved away from between a lead and its continuation")
        << EditCase{"\xC3xyz\x9F!",
                    1,
                    4,
                    Act::kMove,
                    "\xC3\x9F!xyz",
                    sharpS + "!xyz",
                    {"remove 0 " + r + "xyz" + r + "!", "insert 0 " + sharpS + "!xyz"},
                    {}};
    // A character typed reads on its own: the marks beside it stay as they were.
    QTest::newRow("typing between marks") << EditCase{
        "\xE2\x82", 1, 1, Act::kType, "\xE2\xC3\xA9\x82", r + e + r, {"insert 1 " + e}, e};
  }
  void editsTellHowTheBytesAroundThemReadNow() {
    QFETCH(EditCase, c);
    AccessibilityRecorder& told =
        AccessibilityRecorder::Into(*area, AccessibilityRecorder::Kinds::kEdits);
    area->SetText(c.text);
    area->SetSelection(c.anchor, c.caret);
    if (c.act == Act::kUndoDelete) QTest::keyClick(area, Qt::Key_Delete);
    told.Follow(Reads());
    switch (c.act) {
      case Act::kDelete:
        QTest::keyClick(area, Qt::Key_Delete);
        break;
      case Act::kBackspace:
        QTest::keyClick(area, Qt::Key_Backspace);
        break;
      case Act::kType:
        QTest::sendKeyEvent(QTest::Click, area, Qt::Key_unknown, c.typed, Qt::NoModifier);
        break;
      case Act::kUndoDelete:
        QTest::keyClick(area, Qt::Key_Z, kCtrl);
        break;
      case Act::kMove:
        DragSelectionToTheEnd();
        break;
    }
    QCOMPARE(area->Text(), c.edited);
    QCOMPARE(Reads(), c.reads);
    QCOMPARE(told.log, c.events);
    QCOMPARE(told.Text(), c.reads);
  }

  // An edit of more than 64 KiB is told as one update, which rebuilds the text as well: the
  // marks at its ends join into one character, and come apart again when it is undone.
  void aLargeEditIsOneUpdate() {
    AccessibilityRecorder& told =
        AccessibilityRecorder::Into(*area, AccessibilityRecorder::Kinds::kEdits);
    // Just over the largest edit told as a removal and an insertion.
    const auto count = static_cast<std::size_t>(ui::qt::kMostEventBytes) + 1;
    const std::string parens(count, '(');
    area->SetText("a\xC3" + parens + "\x9F");
    const QString before = Reads();
    told.Follow(before);
    const Offset end = 2 + Offset(count);
    area->SetSelection(2, end);
    QTest::keyClick(area, Qt::Key_Delete);
    const QString sharpS = QString::fromUtf8("a\xC3\x9F");
    QCOMPARE(Reads(), sharpS);
    QCOMPARE(told.log, QStringList{QString("update 1 %1 1").arg(end)});
    QCOMPARE(told.Text(), sharpS);
    told.log.clear();
    QTest::keyClick(area, Qt::Key_Z, kCtrl);
    QCOMPARE(Reads(), before);
    QCOMPARE(told.log, QStringList{QString("update 1 1 %1").arg(end)});
    QCOMPARE(told.Text(), before);
  }

  // LINE gives the line as shown: each wrapped line of a long line on its own, the last with
  // the break, so that the lines follow one another over the whole text. The lines are found
  // here from where each character shows.
  void lineBoundaryGivesTheLineAsShown() {
    std::string longLine;
    for (int i = 0; longLine.size() < 200; ++i) longLine += "word" + std::to_string(i) + " ";
    area->SetText(longLine + "end\r\nnext line");
    QAccessibleTextInterface* text = Text();
    QVERIFY(text);
    const int count = text->characterCount();
    // Rows of characters that show at the same height, a line break with the row it ends.
    QList<QPair<int, int>> rows;
    for (int offset = 0; offset < count; ++offset) {
      const QRect box = text->characterRect(offset);
      QVERIFY2(!box.isEmpty(), qPrintable(QString("character %1 off screen").arg(offset)));
      if (rows.isEmpty() || box.y() != text->characterRect(rows.last().first).y())
        rows.append({offset, offset + 1});
      else
        rows.last().second = offset + 1;
    }
    QVERIFY2(rows.size() >= 4, qPrintable(QString("%1 rows").arg(rows.size())));
    QCOMPARE(rows.last(), (QPair<int, int>{count - 9, count}));
    QString joined;
    for (qsizetype row = 0; row < rows.size(); ++row) {
      const auto [first, second] = rows[row];
      const QString shown = text->text(first, second);
      joined += shown;
      for (int offset : {first, (first + second) / 2, second - 1}) {
        int start = -1;
        int end = -1;
        QCOMPARE(text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end), shown);
        QCOMPARE(start, first);
        QCOMPARE(end, second);
        const QString before =
            text->textBeforeOffset(offset, QAccessible::LineBoundary, &start, &end);
        if (row == 0) {
          QCOMPARE(before, QString());
          QCOMPARE(start, -1);
        } else {
          QCOMPARE(before, text->text(rows[row - 1].first, rows[row - 1].second));
          QCOMPARE(start, rows[row - 1].first);
        }
        const QString after =
            text->textAfterOffset(offset, QAccessible::LineBoundary, &start, &end);
        if (row + 1 == rows.size()) {
          QCOMPARE(after, QString());
          QCOMPARE(start, -1);
        } else {
          QCOMPARE(after, text->text(rows[row + 1].first, rows[row + 1].second));
          QCOMPARE(end, rows[row + 1].second);
        }
      }
    }
    QCOMPARE(joined, QString::fromStdString(longLine + "end\nnext line"));
    // The row that ends the long line carries its break; the paragraph is the whole line.
    QVERIFY(
        text->text(rows[rows.size() - 2].first, rows[rows.size() - 2].second).endsWith("end\n"));
    int start = -1;
    int end = -1;
    QCOMPARE(text->textAtOffset(0, QAccessible::ParagraphBoundary, &start, &end),
             QString::fromStdString(longLine + "end\n"));
    QCOMPARE(end, count - 9);
  }

  // A NUL and every other mark read as one U+FFFD each, as the counts and offsets have them:
  // the text goes on past them, and no NUL reaches the reader.
  void marksReadAsReplacementCharacters() {
    // a, NUL, b, CR LF, c, a control, d, a C1 control, a line separator, an invalid byte,
    // a lone LF, a tab, a BOM character, a four-byte character, e.
    const std::string original(
        "a\0b\r\nc\x01"
        "d\xC2\x85\xE2\x80\xA8\xFF\n\t\xEF\xBB\xBF\xF0\x9F\x91\x8D"
        "e",
        24);
    area->SetText(original);
    QAccessibleTextInterface* text = Text();
    QVERIFY(text);
    const QString r = kReplacement;
    const QString expected = "a" + r + "b\nc" + r + "d" + r + r + r + r + "\t" + QChar(0xFEFF) +
                             QString::fromUtf8("\xF0\x9F\x91\x8D") + "e";
    QCOMPARE(text->characterCount(), 16);
    QCOMPARE(text->text(0, 16), expected);
    QVERIFY(!expected.contains(QChar(0)));
    QCOMPARE(text->text(2, 6), "b\nc" + r);
    QCOMPARE(QAccessible::queryAccessibleInterface(area)->text(QAccessible::Value), expected);
    int start = -1;
    int end = -1;
    QCOMPARE(text->textAtOffset(1, QAccessible::CharBoundary, &start, &end), r);
    QCOMPARE(start, 1);
    QCOMPARE(end, 2);
    QCOMPARE(text->textAfterOffset(1, QAccessible::CharBoundary, &start, &end), QString("b"));
    QCOMPARE(start, 2);
    // The line shows whole, its lone LF a mark: LINE goes past the NUL up to the CR LF, and
    // from there to the end.
    QCOMPARE(text->textAtOffset(0, QAccessible::LineBoundary, &start, &end), "a" + r + "b\n");
    QCOMPARE(end, 4);
    QCOMPARE(text->textAtOffset(12, QAccessible::LineBoundary, &start, &end), expected.mid(4));
    QCOMPARE(start, 4);
    QCOMPARE(end, 16);
    // Offsets past the marks land on the right bytes both ways.
    text->setCursorPosition(13);
    QCOMPARE(area->Caret(), Offset(19));
    QCOMPARE(text->cursorPosition(), 13);
    text->setCursorPosition(15);
    QCOMPARE(area->Caret(), Offset(23));
    // Text typed after the NUL is told where it went.
    area->SetSelection(2, 2);
    events->log.clear();
    area->InsertInput(u"x");
    std::string edited = original;
    edited.insert(2, "x");
    QCOMPARE(area->Text(), edited);
    QCOMPARE(text->text(0, 4), "a" + r + "xb");
    QCOMPARE(events->log, (QStringList{"insert 2 x", "caret 3"}));
  }

  // Reading on by words, lines or sentences passes the line breaks, empty lines included:
  // each item holds the offset it was asked for, the next starts where it ends, and together
  // they are the whole text.
  void boundariesMoveOnAcrossLineBreaks_data() {
    QTest::addColumn<int>("boundary");
    QTest::addColumn<QStringList>("items");
    QTest::newRow("word") << int(QAccessible::WordBoundary)
                          << QStringList{"one",   " ", "two",  "\n", "\n",
                                         "three", " ", "four", "\n", "five"};
    QTest::newRow("line") << int(QAccessible::LineBoundary)
                          << QStringList{"one two\n", "\n", "three four\n", "five"};
    QTest::newRow("sentence") << int(QAccessible::SentenceBoundary)
                              << QStringList{"one two\n", "\n", "three four\n", "five"};
  }

  void boundariesMoveOnAcrossLineBreaks() {
    QFETCH(int, boundary);
    QFETCH(QStringList, items);
    const auto type = QAccessible::TextBoundaryType(boundary);
    area->SetText("one two\r\n\r\nthree four\r\nfive");
    QAccessibleTextInterface* text = Text();
    QVERIFY(text);
    const int count = text->characterCount();
    QCOMPARE(count, 24);
    for (int offset = 0; offset < count; ++offset) {
      int start = -1;
      int end = -1;
      const QString item = text->textAtOffset(offset, type, &start, &end);
      QVERIFY2(start <= offset && offset < end,
               qPrintable(QString("offset %1 gave [%2, %3)").arg(offset).arg(start).arg(end)));
      QCOMPARE(item, text->text(start, end));
    }
    QStringList read;
    int start = -1;
    int end = -1;
    read << text->textAtOffset(0, type, &start, &end);
    QCOMPARE(start, 0);
    while (end < count && read.size() <= items.size()) {
      const int last = end;
      read << text->textAfterOffset(start, type, &start, &end);
      QCOMPARE(start, last);
    }
    QCOMPARE(read, items);
  }

  // At every offset, the character, the word and the line as shown hold the offset, and the
  // items before and after it are its neighbours: reading on never stalls nor goes back, at
  // marks (whose boxes a wrap may cut) and at wraps alike.
  void boundariesHoldTheirOffset_data() {
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QByteArray>("bytes");
    // A U+FEFF shown as a mark after NUL, at a wrap inside a run of marks.
    QTest::newRow("marks and characters in one line")
        << QSize(400, 300)
        << QByteArray::fromHex(
               "F49080800AF4908080EFBBBF20BFD790D791F4908080EFBBBFF49080801FE280A9D790D791D790D791"
               "D790D79165CC8180C3A9E282AC00EFBBBFF4908080EDA08009E280A8EDA080C3A9");
    QTest::newRow("a run of marks wider than the line")
        << QSize(70, 300)
        << QByteArray::fromHex("0180FF021F80818283EFBBBF7F0180FF021F80818283EFBBBF7F");
    QTest::newRow("words wrapped at spaces")
        << QSize(90, 300) << QByteArray("one two three four five six seven eight nine ten\r\nend");
    // 👍, e with an acute, 👍 👍, a with two acutes, 👍 👍.
    QTest::newRow("pairs of units and combining marks at wraps")
        << QSize(40, 300)
        << QByteArray::fromHex(
               "F09F918D65CC81F09F918DF09F918D61CC81CC81F09F918DF09F918D65CC81"
               "F09F918D");
    // שלום, a control, עולם, an invalid byte, אב, a control, גד, CR LF, a control.
    QTest::newRow("right to left, marks between the words")
        << QSize(80, 300)
        << QByteArray::fromHex("D7A9D79CD795D79D2001D7A2D795D79CD79D8020D790D79102D792D7930D0A03");
  }
  void boundariesHoldTheirOffset() {
    QFETCH(QSize, size);
    QFETCH(QByteArray, bytes);
    area->setFixedSize(size);
    area->SetText(bytes.toStdString());
    QAccessibleTextInterface* text = Text();
    QVERIFY(text);
    const int count = text->characterCount();
    int wrapped = 0;  // lines as shown
    for (const auto type :
         {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::LineBoundary}) {
      for (int offset = 0; offset < count; ++offset) {
        const QString where = QString("%1 at %2").arg(NameOf(type)).arg(offset);
        Item at;
        at.text = text->textAtOffset(offset, type, &at.start, &at.end);
        QVERIFY2(at.start <= offset && offset < at.end,
                 qPrintable(QString("%1: [%2, %3)").arg(where).arg(at.start).arg(at.end)));
        QCOMPARE(at.text, text->text(at.start, at.end));
        if (type == QAccessible::LineBoundary && at.start == offset) ++wrapped;
        Item before;
        before.text = text->textBeforeOffset(offset, type, &before.start, &before.end);
        if (at.start == 0) {
          QCOMPARE(before.start, -1);
        } else {
          QVERIFY2(before.start < at.start && before.end == at.start,
                   qPrintable(QString("%1: [%2, %3) before [%4, %5)")
                                  .arg(where)
                                  .arg(before.start)
                                  .arg(before.end)
                                  .arg(at.start)
                                  .arg(at.end)));
          QCOMPARE(before.text, text->text(before.start, before.end));
        }
        Item after;
        after.text = text->textAfterOffset(offset, type, &after.start, &after.end);
        if (at.end == count) {
          QCOMPARE(after.start, -1);
        } else {
          QVERIFY2(after.start == at.end && after.end > at.end,
                   qPrintable(QString("%1: [%2, %3) after [%4, %5)")
                                  .arg(where)
                                  .arg(after.start)
                                  .arg(after.end)
                                  .arg(at.start)
                                  .arg(at.end)));
          QCOMPARE(after.text, text->text(after.start, after.end));
        }
      }
    }
    // The text wraps.
    QVERIFY2(wrapped >= 3, qPrintable(QString("%1 lines").arg(wrapped)));
  }

  // Undoing and redoing typing and deleting tells what each step takes out and puts in.
  void undoAndRedoTellTheirText_data() {
    QTest::addColumn<HistoryCase>("c");
    const QString e = QString::fromUtf8("\xC3\xA9");
    QTest::newRow("typing") << HistoryCase{
        "ab", 1, 1, "xy", {"insert 1 xy"}, {"remove 1 xy"}, {"insert 1 xy"}};
    QTest::newRow("typing over a selection") << HistoryCase{"abcd",
                                                            1,
                                                            3,
                                                            e,
                                                            {"remove 1 bc", "insert 1 " + e},
                                                            {"remove 1 " + e, "insert 1 bc"},
                                                            {"remove 1 bc", "insert 1 " + e}};
    QTest::newRow("Backspace") << HistoryCase{
        "abcd", 2, 2, {}, {"remove 1 b"}, {"insert 1 b"}, {"remove 1 b"}};
    QTest::newRow("deleting a selection across a line break") << HistoryCase{
        "abc\r\ndef", 2, 6, {}, {"remove 2 c\nd"}, {"insert 2 c\nd"}, {"remove 2 c\nd"}};
  }
  void undoAndRedoTellTheirText() {
    QFETCH(HistoryCase, c);
    AccessibilityRecorder& told =
        AccessibilityRecorder::Into(*area, AccessibilityRecorder::Kinds::kEdits);
    area->SetText(c.text);
    area->SetSelection(c.anchor, c.caret);
    told.Follow(Reads());
    if (c.typed.isEmpty())
      QTest::keyClick(area, Qt::Key_Backspace);
    else
      QTest::sendKeyEvent(QTest::Click, area, Qt::Key_unknown, c.typed, Qt::NoModifier);
    QCOMPARE(told.log, c.edited);
    const QString edited = Reads();
    told.log.clear();
    QTest::keyClick(area, Qt::Key_Z, kCtrl);
    QCOMPARE(area->Text(), c.text);
    QCOMPARE(told.log, c.undone);
    QCOMPARE(told.Text(), Reads());
    told.log.clear();
    QTest::keyClick(area, Qt::Key_Z, kCtrl | kShift);
    QCOMPARE(Reads(), edited);
    QCOMPARE(told.log, c.redone);
    QCOMPARE(told.Text(), edited);
  }

  // Every question a screen reader asks, and every change it makes, while memory runs short
  // at any large allocation: the answer is whole or cut short (an empty text, no position),
  // nothing is thrown into the toolkit, and the text stays. A change that fails is reported
  // as the user's own edits are, and leaves the text and the selection as they were.
  void everyRequestHoldsWhileMemoryRunsShort_data() {
    QTest::addColumn<QString>("request");
    for (const char* request : {"text",
                                "value",
                                "character",
                                "word",
                                "line",
                                "sentence",
                                "paragraph",
                                "whole",
                                "line before",
                                "line after",
                                "attributes",
                                "character rect",
                                "offset at point",
                                "selection",
                                "selection count",
                                "cursor",
                                "count",
                                "set selection",
                                "remove selection",
                                "set cursor",
                                "scroll",
                                "insert",
                                "delete",
                                "replace"})
      QTest::newRow(request) << QString(request);
  }
  void everyRequestHoldsWhileMemoryRunsShort() {
    QFETCH(QString, request);
    std::vector<std::string> reports;
    area->SetFailureReport(
        [&reports](const std::exception& failure) { reports.push_back(failure.what()); });
    // A line longer than any one allocation may be, and short ones; the accessible value is
    // given whole.
    std::string line;
    while (line.size() < allocfault::kLarge) line += "word ";
    std::string original = line + "\r\n";
    for (int i = 0; i < 4; ++i) original += "key = value\r\n";
    const QString large(int(allocfault::kLarge), u'y');
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(area);
    QAccessibleTextInterface* text = Text();
    QAccessibleEditableTextInterface* edit = accessible->editableTextInterface();
    QVERIFY(text && edit);
    const auto boundary = [&](int offset, QAccessible::TextBoundaryType type, int which) {
      int start = 0;
      int end = 0;
      const QString read = which < 0   ? text->textBeforeOffset(offset, type, &start, &end)
                           : which > 0 ? text->textAfterOffset(offset, type, &start, &end)
                                       : text->textAtOffset(offset, type, &start, &end);
      return QString("%1 %2 ").arg(start).arg(end) + read;
    };
    // Each request's answer, and what it gives when it is cut short.
    const std::map<QString, std::pair<std::function<QString()>, QString>> requests = {
        {"text", {[&] { return text->text(0, text->characterCount()); }, ""}},
        {"value", {[&] { return accessible->text(QAccessible::Value); }, ""}},
        {"character", {[&] { return boundary(7, QAccessible::CharBoundary, 0); }, "-1 -1 "}},
        {"word", {[&] { return boundary(7, QAccessible::WordBoundary, 0); }, "-1 -1 "}},
        {"line", {[&] { return boundary(7, QAccessible::LineBoundary, 0); }, "-1 -1 "}},
        {"sentence", {[&] { return boundary(7, QAccessible::SentenceBoundary, 0); }, "-1 -1 "}},
        {"paragraph", {[&] { return boundary(7, QAccessible::ParagraphBoundary, 0); }, "-1 -1 "}},
        {"whole", {[&] { return boundary(7, QAccessible::NoBoundary, 0); }, "-1 -1 "}},
        {"line before", {[&] { return boundary(300, QAccessible::LineBoundary, -1); }, "-1 -1 "}},
        {"line after", {[&] { return boundary(7, QAccessible::LineBoundary, 1); }, "-1 -1 "}},
        {"attributes",
         {[&] {
            int start = 0;
            int end = 0;
            const QString attributes = text->attributes(7, &start, &end);
            return QString("%1 %2 ").arg(start).arg(end) + attributes;
          },
          "7 7 "}},
        {"character rect",
         {[&] {
            const QRect box = text->characterRect(7);
            return QString("%1 %2").arg(box.x()).arg(box.width());
          },
          "0 0"}},
        {"offset at point",
         {[&] {
            return QString::number(
                text->offsetAtPoint(area->viewport()->mapToGlobal(QPoint(30, 10))));
          },
          "-1"}},
        {"selection",
         {[&] {
            int start = 0;
            int end = 0;
            text->selection(0, &start, &end);
            return QString("%1 %2").arg(start).arg(end);
          },
          "0 0"}},
        {"selection count", {[&] { return QString::number(text->selectionCount()); }, ""}},
        {"cursor", {[&] { return QString::number(text->cursorPosition()); }, "0"}},
        {"count", {[&] { return QString::number(text->characterCount()); }, "0"}},
        {"set selection", {[&] { return text->setSelection(0, 2, 400), QString(); }, ""}},
        {"remove selection", {[&] { return text->removeSelection(0), QString(); }, ""}},
        {"set cursor", {[&] { return text->setCursorPosition(400), QString(); }, ""}},
        {"scroll",
         {[&] { return text->scrollToSubstring(int(original.size() - 4), 0), QString(); }, ""}},
        {"insert", {[&] { return edit->insertText(3, large), QString(); }, ""}},
        {"delete", {[&] { return edit->deleteText(2, int(line.size()) + 3), QString(); }, ""}},
        {"replace",
         {[&] { return edit->replaceText(2, int(line.size()) + 3, large), QString(); }, ""}},
    };
    const auto [ask, cut] = requests.at(request);
    const auto reset = [&] {
      area->SetText(original);
      area->SetSelection(5, 9);
      reports.clear();
    };
    // Without faults: the whole answer, and the text and the selection it leaves.
    reset();
    const QString whole = ask();
    const std::string changed = area->Text();
    const std::pair<Offset, Offset> selected{area->Anchor(), area->Caret()};
    QCOMPARE(reports, std::vector<std::string>{});
    int which = 0;
    for (;; ++which) {
      reset();
      QString answer;
      {
        const allocfault::Armed faults(which);
        answer = ask();
      }
      if (allocfault::failed == 0) {
        QCOMPARE(answer, whole);
        QCOMPARE(reports, std::vector<std::string>{});
        break;
      }
      const QString where = QString("allocation %1: ").arg(which);
      QVERIFY2(answer == whole || answer == cut, qPrintable(where + answer.left(40)));
      const std::pair<Offset, Offset> now{area->Anchor(), area->Caret()};
      if (reports.empty()) {
        QVERIFY2(area->Text() == changed, qPrintable(where + "text"));
        QVERIFY2(now == selected, qPrintable(where + "selection"));
      } else {
        QCOMPARE(reports, std::vector<std::string>{"Le texte dépasse la capacité du mémo"});
        QVERIFY2(area->Text() == original, qPrintable(where + "text after a report"));
        QVERIFY2(now == (std::pair<Offset, Offset>{5, 9}), qPrintable(where + "selection"));
      }
    }
    qInfo("%s: %d large allocations failed in turn", qPrintable(request), which);
  }
};

TARNWICK_WIDGET_TEST_MAIN(TextAreaAccessibleTest)
#include "TextAreaAccessibleTest.moc"
