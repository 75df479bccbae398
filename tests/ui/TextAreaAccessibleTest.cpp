// What screen readers get from the text area: the caret told with every selection step, the
// line as shown when a line wraps, and marks read as characters of their own, so that a NUL
// ends nothing.
#include <QAccessible>
#include <QTest>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "TestTimes.h"
#include "TextArea.h"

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

}  // namespace

Q_DECLARE_METATYPE(KeyCase)

class TextAreaAccessibleTest : public QObject {
  Q_OBJECT

  std::unique_ptr<QWidget> window;
  TextArea* area = nullptr;
  std::vector<QString> events;

  QAccessibleTextInterface* Text() const {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(area);
    return accessible ? accessible->textInterface() : nullptr;
  }

 private slots:
  void init() {
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    area = new TextArea;
    layout->addWidget(area);
    window->resize(400, 300);
    window->show();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    area->setFocus();
    events.clear();
    area->SetAccessibilitySink(std::make_unique<Recorder>(&events));
  }
  void cleanup() {
    window.reset();
    area = nullptr;
  }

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
