// The text area's keys: the window's shortcuts leave a key to the text area exactly when the
// text area acts on it.
#include <QApplication>
#include <QClipboard>
#include <QKeySequence>
#include <QTest>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "TestTimes.h"
#include "TextArea.h"

using textbuf::Offset;
using ui::qt::TextArea;

namespace {

// The text area's state before a key: it can edit, or read only; Return and Tab go to it or
// to the window.
enum Flags { kNone = 0, kWantTabs = 1, kNoReturns = 2, kReadOnly = 4 };

// What a key press must do: act (change the text, the caret, the selection or the clipboard),
// be taken without acting (an edit in a read-only text), or be left to the window.
enum class Outcome { kActs, kTakenOnly, kLeft };

struct KeyCase {
  QKeyCombination key;
  QString text;
  int flags = kNone;
  Outcome outcome = Outcome::kActs;
};

// Sixty lines "foo bar baz", so that the page keys move; the selection is the "a" of "bar" on
// line 30, forwards.
constexpr Offset kLine = 13;
constexpr Offset kAnchor = 30 * kLine + 5;
constexpr Offset kCaret = kAnchor + 1;

std::string Lines() {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "foo bar baz\r\n";
  return text;
}

// The text that the window system sends with a key: a letter's (shifted), a control's, or none.
QString TextOf(QKeyCombination combination) {
  const int key = combination.key();
  const bool shift = combination.keyboardModifiers() & Qt::ShiftModifier;
  if (key >= Qt::Key_A && key <= Qt::Key_Z) {
    const char letter = char((shift ? 'A' : 'a') + (key - Qt::Key_A));
    return combination.keyboardModifiers() & Qt::ControlModifier ? QString(QChar(letter & 0x1F))
                                                                 : QString(QChar(letter));
  }
  switch (key) {
    case Qt::Key_Space:
      return " ";
    case Qt::Key_Backspace:
      return "\b";
    case Qt::Key_Delete:
      return "\x7F";
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return "\r";
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return "\t";
    case Qt::Key_Escape:
      return "\x1B";
    default:
      return {};
  }
}

QString Describe(const KeyCase& c) {
  QString name = QKeySequence(c.key).toString(QKeySequence::PortableText);
  if (c.key.key() == Qt::Key_unknown) name = "no key";
  if (c.text != TextOf(c.key)) {
    name += " typing";
    for (QChar unit : c.text) name += QString(" U+%1").arg(unit.unicode(), 4, 16, QChar('0'));
  }
  if (c.flags & kWantTabs) name += ", wants tabs";
  if (c.flags & kNoReturns) name += ", no returns";
  if (c.flags & kReadOnly) name += ", read-only";
  return name;
}

}  // namespace

// A line counted in pages (as many lines as a page key moves) and lines.
struct PageLine {
  int pages = 0;
  int lines = 0;
};

struct PageCase {
  PageLine start;
  int column = 0;
  std::vector<PageLine> shortLines;  // "ab"; the others are "abcdefghij"
  std::vector<Qt::Key> keys;
  PageLine expected;
  int expectedColumn = 0;
};

Q_DECLARE_METATYPE(KeyCase)
Q_DECLARE_METATYPE(PageCase)

class TextAreaKeysTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TextArea> area;

  QStringList rows;

  // A key sent once, even when the platform binds it to two commands.
  void Row(KeyCase c) {
    const QString name = Describe(c);
    if (rows.contains(name)) return;
    rows.append(name);
    QTest::newRow(qPrintable(name)) << c;
  }
  void Row(QKeyCombination key, int flags, Outcome outcome) {
    Row({key, TextOf(key), flags, outcome});
  }
  // Every key that the platform binds to a standard command (some have none on a platform).
  void Rows(QKeySequence::StandardKey command, int flags, Outcome outcome) {
    for (const QKeySequence& sequence : QKeySequence::keyBindings(command)) {
      QCOMPARE(sequence.count(), 1);
      Row(sequence[0], flags, outcome);
    }
  }

 private slots:
  void init() {
    area = std::make_unique<TextArea>();
    area->resize(400, 300);
    area->show();
    QVERIFY(QTest::qWaitForWindowExposed(area.get()));
  }
  void cleanup() { area.reset(); }

  void shortcutsLeaveExactlyTheKeysThatAct_data() {
    QTest::addColumn<KeyCase>("c");
    rows.clear();
    using QKS = QKeySequence;
    // Every move, plain and extending the selection, acts in a read-only text too.
    for (QKS::StandardKey move :
         {QKS::MoveToNextChar,        QKS::MoveToPreviousChar,  QKS::MoveToNextWord,
          QKS::MoveToPreviousWord,    QKS::MoveToStartOfLine,   QKS::MoveToEndOfLine,
          QKS::MoveToStartOfDocument, QKS::MoveToEndOfDocument, QKS::MoveToNextLine,
          QKS::MoveToPreviousLine,    QKS::MoveToNextPage,      QKS::MoveToPreviousPage,
          QKS::SelectNextChar,        QKS::SelectPreviousChar,  QKS::SelectNextWord,
          QKS::SelectPreviousWord,    QKS::SelectStartOfLine,   QKS::SelectEndOfLine,
          QKS::SelectStartOfDocument, QKS::SelectEndOfDocument, QKS::SelectNextLine,
          QKS::SelectPreviousLine,    QKS::SelectNextPage,      QKS::SelectPreviousPage}) {
      Rows(move, kNone, Outcome::kActs);
      Rows(move, kReadOnly, Outcome::kActs);
    }
    for (QKS::StandardKey command : {QKS::SelectAll, QKS::Copy}) {
      Rows(command, kNone, Outcome::kActs);
      Rows(command, kReadOnly, Outcome::kActs);
    }
    // The edits: taken in a read-only text as well, where they do nothing.
    for (QKS::StandardKey edit :
         {QKS::Undo, QKS::Redo, QKS::Cut, QKS::Paste, QKS::DeleteStartOfWord, QKS::DeleteEndOfWord,
          QKS::Backspace, QKS::Delete}) {
      Rows(edit, kNone, Outcome::kActs);
      Rows(edit, kReadOnly, Outcome::kTakenOnly);
    }
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier;
    const Qt::KeyboardModifiers shift = Qt::ShiftModifier;
    const Qt::KeyboardModifiers alt = Qt::AltModifier;
    // Redo has the keys of both families of systems.
    Row(ctrl | shift | Qt::Key_Z, kNone, Outcome::kActs);
    Row(ctrl | Qt::Key_Y, kNone, Outcome::kActs);
    Row(ctrl | Qt::Key_Y, kReadOnly, Outcome::kTakenOnly);
    // Backspace with any modifier but Ctrl is a backspace, unless the platform makes it Undo.
    Row(QKeyCombination(Qt::Key_Backspace), kNone, Outcome::kActs);
    Row(QKeyCombination(Qt::Key_Backspace), kReadOnly, Outcome::kTakenOnly);
    Row(shift | Qt::Key_Backspace, kNone, Outcome::kActs);
    Row(alt | Qt::Key_Backspace, kNone, Outcome::kActs);
    Row(shift | Qt::Key_Backspace, kReadOnly, Outcome::kTakenOnly);
    // Return, with any modifier, while the text area wants it.
    for (Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), shift, ctrl})
      Row(modifiers | Qt::Key_Return, kNone, Outcome::kActs);
    Row(Qt::KeypadModifier | Qt::Key_Enter, kNone, Outcome::kActs);
    Row(QKeyCombination(Qt::Key_Return), kReadOnly, Outcome::kTakenOnly);
    Row(QKeyCombination(Qt::Key_Return), kNoReturns, Outcome::kLeft);
    Row(Qt::KeypadModifier | Qt::Key_Enter, kNoReturns, Outcome::kLeft);
    // Tab while the text area wants it; Ctrl+Tab always, unless read-only.
    Row(QKeyCombination(Qt::Key_Tab), kWantTabs, Outcome::kActs);
    Row(QKeyCombination(Qt::Key_Tab), kWantTabs | kReadOnly, Outcome::kTakenOnly);
    Row(QKeyCombination(Qt::Key_Tab), kNone, Outcome::kLeft);
    Row(shift | Qt::Key_Backtab, kWantTabs, Outcome::kLeft);
    Row(ctrl | Qt::Key_Tab, kNone, Outcome::kActs);
    Row(ctrl | Qt::Key_Tab, kReadOnly, Outcome::kLeft);
    Row(ctrl | shift | Qt::Key_Tab, kWantTabs, Outcome::kLeft);
    // Typed text: with Shift, with Alt (as in the toolkit's own fields) and with Ctrl+Alt
    // (AltGr on some systems), not with Ctrl alone.
    Row(QKeyCombination(Qt::Key_A), kNone, Outcome::kActs);
    Row(QKeyCombination(Qt::Key_Space), kNone, Outcome::kActs);
    Row(shift | Qt::Key_A, kNone, Outcome::kActs);
    Row({QKeyCombination(Qt::Key_unknown), QString::fromUtf8("\xC3\xA9"), kNone, Outcome::kActs});
    Row({ctrl | alt | Qt::Key_E, QString::fromUtf8("\xE2\x82\xAC"), kNone, Outcome::kActs});
    Row({QKeyCombination(Qt::Key_unknown), QString(QChar(0x200D)), kNone, Outcome::kActs});
    Row(QKeyCombination(Qt::Key_A), kReadOnly, Outcome::kTakenOnly);
    Row(ctrl | Qt::Key_S, kNone, Outcome::kLeft);
    Row(ctrl | shift | Qt::Key_S, kNone, Outcome::kLeft);
    Row({ctrl | Qt::Key_S, QString("s"), kNone, Outcome::kLeft});
    Row(alt | Qt::Key_F, kNone, Outcome::kActs);
    Row(alt | shift | Qt::Key_F, kNone, Outcome::kActs);
    // Keys with no command in the text area, among them the platform's for commands of a
    // window.
    for (QKS::StandardKey command :
         {QKS::HelpContents, QKS::Open, QKS::Close, QKS::Save, QKS::New, QKS::Refresh, QKS::Print,
          QKS::Find, QKS::FindNext, QKS::FindPrevious, QKS::Replace, QKS::Bold, QKS::ZoomIn,
          QKS::AddTab, QKS::Cancel})
      Rows(command, kNone, Outcome::kLeft);
    Row(QKeyCombination(Qt::Key_F5), kNone, Outcome::kLeft);
    Row(QKeyCombination(Qt::Key_Escape), kNone, Outcome::kLeft);
    Row(QKeyCombination(Qt::Key_Insert), kNone, Outcome::kLeft);
    Row(alt | Qt::Key_Left, kNone, Outcome::kLeft);
    Row(alt | Qt::Key_Up, kNone, Outcome::kLeft);
    Row({QKeyCombination(Qt::Key_unknown), QString("\x07"), kNone, Outcome::kLeft});
  }
  // Up and Down after a page key aim at the column the caret had before the page key, over
  // lines of different lengths.
  void pageKeysKeepTheColumn_data() {
    QTest::addColumn<PageCase>("c");
    using K = Qt::Key;
    const K down = Qt::Key_Down;
    const K up = Qt::Key_Up;
    const K pageDown = Qt::Key_PageDown;
    const K pageUp = Qt::Key_PageUp;
    QTest::newRow("page down onto a short line, then up and up")
        << PageCase{{0, 0}, 5, {{1, 0}}, {pageDown, up, up}, {1, -2}, 5};
    QTest::newRow("page down onto a short line, then down")
        << PageCase{{0, 1}, 5, {{1, 1}}, {pageDown, down}, {1, 2}, 5};
    QTest::newRow("page up onto a short line, then down and down")
        << PageCase{{2, 0}, 5, {{1, 0}}, {pageUp, down, down}, {1, 2}, 5};
    QTest::newRow("page up onto a short line, then up")
        << PageCase{{2, 3}, 5, {{1, 3}}, {pageUp, up}, {1, 2}, 5};
    QTest::newRow("page down onto a short line and page up back")
        << PageCase{{0, 2}, 5, {{1, 2}}, {pageDown, pageUp}, {0, 2}, 5};
    QTest::newRow("page down onto a short line, then page down onto a long one")
        << PageCase{{0, 0}, 7, {{1, 0}}, {pageDown, pageDown}, {2, 0}, 7};
    QTest::newRow("a column set by down before the page key")
        << PageCase{{0, 0}, 7, {{0, 1}}, {down, pageDown, up}, {1, 0}, 7};
  }
  void pageKeysKeepTheColumn() {
    QFETCH(PageCase, c);
    // A page: how far Page Down moves the caret over lines of one length.
    std::string even;
    for (int i = 0; i < 200; ++i) even += "abcdefghij\r\n";
    area->SetText(even);
    area->SetSelection(0, 0);
    QTest::keyClick(area.get(), Qt::Key_PageDown);
    const int page = int(area->Caret() / 12);
    QVERIFY(page > 2);
    auto lineOf = [page](PageLine at) { return at.pages * page + at.lines; };
    std::vector<Offset> starts;
    std::string text;
    for (int i = 0; i < 6 * page; ++i) {
      starts.push_back(Offset(text.size()));
      const bool isShort = std::any_of(c.shortLines.begin(), c.shortLines.end(),
                                       [&](PageLine s) { return lineOf(s) == i; });
      text += isShort ? "ab\r\n" : "abcdefghij\r\n";
    }
    area->SetText(text);
    const Offset start = starts[std::size_t(lineOf(c.start))] + c.column;
    area->SetSelection(start, start);
    for (const Qt::Key key : c.keys) QTest::keyClick(area.get(), key);
    const Offset expected = starts[std::size_t(lineOf(c.expected))] + c.expectedColumn;
    QCOMPARE(area->Caret(), expected);
  }

  // Sent the same key, the shortcut override and the key press agree: a key is left to the
  // window's shortcuts exactly when pressing it would do nothing in the text area.
  void shortcutsLeaveExactlyTheKeysThatAct() {
    QFETCH(KeyCase, c);
    QClipboard* clipboard = QApplication::clipboard();
    // Something to undo and something to redo: an "x" at the end, and a "y" undone after it.
    const std::string lines = Lines();
    area->SetText(lines);
    area->SetSelection(area->Size(), area->Size());
    area->InsertInput(u"x", textbuf::EditKind::kTyping);
    area->SetSelection(0, 0);
    area->SetSelection(area->Size(), area->Size());
    area->InsertInput(u"y", textbuf::EditKind::kTyping);
    area->Undo();
    const std::string text = lines + "x";
    QCOMPARE(area->Text(), text);
    area->SetWantTabs(c.flags & kWantTabs);
    area->SetWantReturns(!(c.flags & kNoReturns));
    area->SetReadOnly(c.flags & kReadOnly);
    area->SetSelection(kAnchor, kCaret);
    clipboard->setText("clip");

    const Qt::KeyboardModifiers modifiers = c.key.keyboardModifiers();
    QKeyEvent override(QEvent::ShortcutOverride, c.key.key(), modifiers, c.text);
    override.ignore();
    QApplication::sendEvent(area.get(), &override);
    QKeyEvent press(QEvent::KeyPress, c.key.key(), modifiers, c.text);
    QApplication::sendEvent(area.get(), &press);
    const bool acted = area->Text() != text || area->Anchor() != kAnchor ||
                       area->Caret() != kCaret || clipboard->text() != "clip";

    QCOMPARE(override.isAccepted(), acted || c.outcome == Outcome::kTakenOnly);
    QCOMPARE(acted, c.outcome == Outcome::kActs);
    // Taken without acting: the press does not go on to the window.
    if (c.outcome == Outcome::kTakenOnly) QVERIFY(press.isAccepted());
  }
};

TARNWICK_WIDGET_TEST_MAIN(TextAreaKeysTest)
#include "TextAreaKeysTest.moc"
