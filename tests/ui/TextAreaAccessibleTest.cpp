// What screen readers get from the text area: the caret told with every selection step, the
// line as shown when a line wraps, marks read as characters of their own, so that a NUL
// ends nothing, and edits told so that a copy of the text kept from the events stays right.
#include <QAccessible>
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "TestTimes.h"
#include "TextArea.h"
#include "TextAreaFixture.h"

using ui::qt::TextArea;
using Offset = textbuf::Offset;

namespace {

constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;

// Records the caret and selection events as text.
struct Recorder : ui::qt::AccessibilitySink {
  std::vector<QString>* log;
  explicit Recorder(std::vector<QString>* log) : log(log) {}
  bool Listening() const override { return true; }
  void Send(QAccessibleEvent& event) override {
    if (event.type() == QAccessible::TextInserted) {
      auto& e = static_cast<QAccessibleTextInsertEvent&>(event);
      log->push_back(QString("insert %1 %2").arg(e.changePosition()).arg(e.textInserted()));
    } else if (event.type() == QAccessible::TextCaretMoved) {
      log->push_back(QString("caret %1")
                         .arg(static_cast<QAccessibleTextCursorEvent&>(event).cursorPosition()));
    } else if (event.type() == QAccessible::TextSelectionChanged) {
      auto& e = static_cast<QAccessibleTextSelectionEvent&>(event);
      log->push_back(QString("selection %1 %2").arg(e.selectionStart()).arg(e.selectionEnd()));
    } else {
      log->push_back(QString("other %1").arg(event.type()));
    }
  }
};

struct KeyCase {
  std::string text;
  Offset anchor = 0;  // bytes
  Offset caret = 0;
  Qt::Key key = Qt::Key_unknown;
  Qt::KeyboardModifiers modifiers;
  std::vector<QString> events;
};

const QString kReplacement = QString(QChar(QChar::ReplacementCharacter));

// Records the text events, and applies them to a copy of the accessible text as a screen
// reader keeps one; a removal must name the text that is there.
struct TextEvents : ui::qt::AccessibilitySink {
  QString text;
  QStringList log;
  bool Listening() const override { return true; }
  void Send(QAccessibleEvent& event) override {
    int at = 0;
    QString removed;
    QString inserted;
    if (event.type() == QAccessible::TextInserted) {
      auto& e = static_cast<QAccessibleTextInsertEvent&>(event);
      at = e.changePosition();
      inserted = e.textInserted();
      log << QString("insert %1 %2").arg(at).arg(inserted);
    } else if (event.type() == QAccessible::TextRemoved) {
      auto& e = static_cast<QAccessibleTextRemoveEvent&>(event);
      at = e.changePosition();
      removed = e.textRemoved();
      log << QString("remove %1 %2").arg(at).arg(removed);
    } else if (event.type() == QAccessible::TextUpdated) {
      auto& e = static_cast<QAccessibleTextUpdateEvent&>(event);
      at = e.changePosition();
      removed = e.textRemoved();
      inserted = e.textInserted();
      log << QString("update %1 %2 %3").arg(at).arg(removed.size()).arg(inserted.size());
    } else {
      return;
    }
    if (at < 0 || at + removed.size() > text.size() || text.mid(at, removed.size()) != removed) {
      log << "no such text there";
      return;
    }
    text.replace(at, removed.size(), inserted);
  }
};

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

}  // namespace

Q_DECLARE_METATYPE(KeyCase)
Q_DECLARE_METATYPE(EditCase)

class TextAreaAccessibleTest : public TextAreaFixture {
  Q_OBJECT

  std::vector<QString> events;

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
    events.clear();
    area->SetAccessibilitySink(std::make_unique<Recorder>(&events));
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
    events.clear();
    QTest::keyClick(area, c.key, c.modifiers);
    QCOMPARE(events, c.events);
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
    auto sink = std::make_unique<TextEvents>();
    TextEvents& told = *sink;
    area->SetAccessibilitySink(std::move(sink));
    area->SetText(c.text);
    area->SetSelection(c.anchor, c.caret);
    if (c.act == Act::kUndoDelete) QTest::keyClick(area, Qt::Key_Delete);
    told.text = Reads();
    told.log.clear();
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
    QCOMPARE(told.text, c.reads);
  }

  // An edit of more than 64 KiB is told as one update, which rebuilds the text as well: the
  // marks at its ends join into one character, and come apart again when it is undone.
  void aLargeEditIsOneUpdate() {
    auto sink = std::make_unique<TextEvents>();
    TextEvents& told = *sink;
    area->SetAccessibilitySink(std::move(sink));
    const std::string parens(70000, '(');
    area->SetText("a\xC3" + parens + "\x9F");
    const QString before = Reads();
    told.text = before;
    told.log.clear();
    area->SetSelection(2, 70002);
    QTest::keyClick(area, Qt::Key_Delete);
    const QString sharpS = QString::fromUtf8("a\xC3\x9F");
    QCOMPARE(Reads(), sharpS);
    QCOMPARE(told.log, QStringList{"update 1 70002 1"});
    QCOMPARE(told.text, sharpS);
    told.log.clear();
    QTest::keyClick(area, Qt::Key_Z, kCtrl);
    QCOMPARE(Reads(), before);
    QCOMPARE(told.log, QStringList{"update 1 1 70002"});
    QCOMPARE(told.text, before);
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
    events.clear();
    area->InsertInput(u"x");
    std::string edited = original;
    edited.insert(2, "x");
    QCOMPARE(area->Text(), edited);
    QCOMPARE(text->text(0, 4), "a" + r + "xb");
    QCOMPARE(events, (std::vector<QString>{"insert 2 x", "caret 3"}));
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
};

TARNWICK_WIDGET_TEST_MAIN(TextAreaAccessibleTest)
#include "TextAreaAccessibleTest.moc"
