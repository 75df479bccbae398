// Every change of the text, however it is made, is followed by all that the text area keeps
// beside the text: the character index, the laid-out lines, the caret and the selection, the
// last selection that the primary selection hands out, the view, an input method's
// composition, what screen readers are told and the `changed` signal. A new kind of edit that
// changes the text only through the text's gateway is followed as the user's own edits are.
#include <QAccessible>
#include <QInputMethodEvent>
#include <QTest>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "AccessibilityRecorder.h"
#include "TestTimes.h"
#include "TextArea.h"
#include "TextAreaFixture.h"
#include "text/CodePage.h"
#include "textpos/CharacterIndex.h"

using ui::qt::TextArea;
using Offset = textbuf::Offset;

namespace {

// A feature that the text area does not have: it puts `bytes` in place of a range through
// the text's gateway, and does nothing else.
void NewEdit(TextArea& area, Offset from, Offset count, std::string_view bytes) {
  area.Document().Replace(from, count, bytes);
}

void TypeKeys(TextArea& area, const QString& keys) {
  for (const QChar key : keys)
    QTest::sendKeyEvent(QTest::Click, &area, Qt::Key_unknown, QString(key), Qt::NoModifier);
}

struct NoticeCase {
  std::string text;
  Offset anchor = 0;
  Offset caret = 0;
  std::function<void(TextArea&)> before;  // what comes first, untold
  std::function<void(TextArea&)> change;  // the change looked at
  std::string changed;                    // the text after it
  QStringList events;
  Offset caretAfter = 0;
  std::string primary;  // what the primary selection hands out after it
};

// Many short lines: more than the window shows.
std::string ManyLines() {
  std::string text;
  for (int line = 0; line < 300; ++line) text += "line " + std::to_string(line) + "\r\n";
  return text;
}

}  // namespace

Q_DECLARE_METATYPE(NoticeCase)

class TextAreaNoticesTest : public TextAreaFixture {
  Q_OBJECT

  QAccessibleTextInterface* Text() const {
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(area);
    return accessible ? accessible->textInterface() : nullptr;
  }
  QString Reads() const { return Text()->text(0, Text()->characterCount()); }

 private slots:
  void init() { QVERIFY(OpenWindow()); }
  void cleanup() { CloseWindow(); }

  void everyListenerFollowsEachChange_data() {
    QTest::addColumn<NoticeCase>("c");
    const auto nothing = [](TextArea&) {};
    QTest::newRow("a new edit replacing a range")
        << NoticeCase{"abc def",
                      1,
                      1,
                      nothing,
                      [](TextArea& a) { NewEdit(a, 4, 3, "xyz!"); },
                      "abc xyz!",
                      {"remove 4 def", "insert 4 xyz!"},
                      8,
                      ""};
    QTest::newRow("a new edit beside a selection") << NoticeCase{
        "one two",        0, 3,    nothing, [](TextArea& a) { NewEdit(a, 4, 3, ""); }, "one ",
        {"remove 4 two"}, 4, "one"};
    QTest::newRow("a new edit far below the view")
        << NoticeCase{ManyLines(),
                      0,
                      0,
                      nothing,
                      [](TextArea& a) { NewEdit(a, a.Size(), 0, "end"); },
                      ManyLines() + "end",
                      {"insert " + QString::number(ManyLines().size() - 300) + " end"},
                      static_cast<Offset>(ManyLines().size()) + 3,
                      ""};
    QTest::newRow("a new edit putting a line break in") << NoticeCase{
        "abcdef",        0, 0, nothing, [](TextArea& a) { NewEdit(a, 3, 0, "\r\n"); }, "abc\r\ndef",
        {"insert 3 \n"}, 5, ""};
    QTest::newRow("a move through the gateway")
        << NoticeCase{"abc def",
                      0,
                      0,
                      nothing,
                      [](TextArea& a) { a.Document().Move(0, 3, 7); },
                      " defabc",
                      {"remove 0 abc def", "insert 0  defabc"},
                      7,
                      ""};
    QTest::newRow("undoing typing key by key") << NoticeCase{"ab",
                                                             2,
                                                             2,
                                                             [](TextArea& a) { TypeKeys(a, "xy"); },
                                                             [](TextArea& a) { a.Undo(); },
                                                             "ab",
                                                             {"remove 2 xy"},
                                                             2,
                                                             ""};
    QTest::newRow("redoing a deletion") << NoticeCase{"one two",
                                                      3,
                                                      7,
                                                      [](TextArea& a) {
                                                        QTest::keyClick(&a, Qt::Key_Delete);
                                                        a.Undo();
                                                      },
                                                      [](TextArea& a) { a.Redo(); },
                                                      "one",
                                                      {"remove 3  two"},
                                                      3,
                                                      " two"};
  }
  void everyListenerFollowsEachChange() {
    QFETCH(NoticeCase, c);
    AccessibilityRecorder& told =
        AccessibilityRecorder::Into(*area, AccessibilityRecorder::Kinds::kEdits);
    area->SetText(c.text);
    area->SetSelection(c.anchor, c.caret);
    c.before(*area);
    // The index and the lines are made before the change, so that they must follow it.
    area->Characters().Count();
    area->CharacterBox(area->Size());
    told.Follow(Reads());
    changes = 0;
    c.change(*area);
    QCOMPARE(area->Text(), c.changed);
    QCOMPARE(changes, 1);
    QCOMPARE(area->Caret(), c.caretAfter);
    QCOMPARE(area->Anchor(), c.caretAfter);
    QCOMPARE(told.log, c.events);
    QCOMPARE(told.Text(), Reads());
    QCOMPARE(area->PrimaryBytes(), c.primary);
    // The view shows the caret.
    QVERIFY(!area->CharacterBox(area->Caret()).isNull());

    // The character index as a fresh count has it.
    textpos::CharacterIndex fresh(area->Buffer(), text::SystemCodePage());
    QCOMPARE(area->Characters().Count(), fresh.Count());
    for (Offset character = 0; character <= fresh.Count(); ++character)
      QCOMPARE(area->Characters().ByteOf(character), fresh.ByteOf(character));

    // The kept blocks as a fresh text area lays them out.
    TextArea other;
    other.setFont(area->font());
    other.resize(area->size());
    other.SetText(area->Text());
    for (Offset at = 0; at <= other.Size(); ++at) other.CharacterBox(at);
    int kept = 0;
    area->Layouts().ForEachBlock([&](const ui::qt::LaidOutLine& line) {
      ++kept;
      bool found = false;
      other.Layouts().ForEachBlock([&](const ui::qt::LaidOutLine& laid) {
        if (laid.start != line.start) return;
        found = true;
        QCOMPARE(line.end, laid.end);
        QCOMPARE(line.hasBreak, laid.hasBreak);
        QCOMPARE(line.last, laid.last);
        QCOMPARE(line.text.Display(), laid.text.Display());
        QCOMPARE(line.layout.lineCount(), laid.layout.lineCount());
      });
      QVERIFY2(found, qPrintable(QString("a block kept at %1").arg(line.start)));
    });
    QVERIFY(kept > 0);
  }

  // A composition under way stays at the caret through a change that the input method did
  // not make, as it stays through a caret move.
  void aCompositionStaysAtTheCaretThroughAChange() {
    area->SetText("abc def");
    area->SetSelection(7, 7);
    QInputMethodEvent compose(QStringLiteral("xy"), {});
    QCoreApplication::sendEvent(area, &compose);
    NewEdit(*area, 0, 0, "12");
    QCOMPARE(area->Caret(), Offset{2});
    bool found = false;
    area->Layouts().ForEachBlock([&](const ui::qt::LaidOutLine& line) {
      if (line.start != 0) return;
      found = true;
      QCOMPARE(line.preeditAt, 2);
      QCOMPARE(line.preeditLength, 2);
    });
    QVERIFY(found);
  }
};

TARNWICK_WIDGET_TEST_MAIN(TextAreaNoticesTest)
#include "TextAreaNoticesTest.moc"
