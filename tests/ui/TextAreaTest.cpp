// The text area of our own: editing by keys and mouse on bytes, with CR LF and every mark one
// character; the bytes coming back exactly; the clipboard; the context menu; read-only.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "AccessibilityRecorder.h"
#include "TestTimes.h"
#include "TextArea.h"
#include "TextAreaFixture.h"
#include "textpos/TextLines.h"

using ui::qt::TextArea;
using Offset = textbuf::Offset;

namespace {

// One user action: a key (with the text it types), typed text, or a mouse event with the left
// button at a place of the text: on line `row` (of the first lines on screen), just after the
// characters `text`.
struct Step {
  // Send looks at these in a fixed order: a `mouse` other than None makes a mouse step, whatever
  // the rest holds; else Key_unknown means that `text` is typed; else the key is clicked.
  Qt::Key key = Qt::Key_unknown;
  // Used by key clicks alone: Send gives typed text and mouse events no modifiers.
  Qt::KeyboardModifiers modifiers = Qt::NoModifier;
  // For typed text this is what the key event carries. For a mouse step it is only measured, to
  // find the x of the place, and is never typed.
  QString text;
  QEvent::Type mouse = QEvent::None;
  // Counted from the top of the view, so it names the text's own line only while the view is not
  // scrolled and the lines are not wrapped.
  int row = 0;
};

// The text stays empty because QTest::keyClick makes the key's text from the key itself.
Step Key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
  return {key, modifiers, {}};
}
// The whole string goes out in one key event, so "a\nb\rc\r\nd" is one change of the text, where
// Type("a"), Type("b") is two.
Step Type(const QString& text) { return {Qt::Key_unknown, Qt::NoModifier, text}; }
// `before` must be the start of the line as shown, since its width from the left margin is where
// the mouse goes.
Step Press(int row, const QString& before) {
  return {Qt::Key_unknown, Qt::NoModifier, before, QEvent::MouseButtonPress, row};
}
Step Release(int row, const QString& before) {
  return {Qt::Key_unknown, Qt::NoModifier, before, QEvent::MouseButtonRelease, row};
}
// With the button held.
Step Move(int row, const QString& before) {
  return {Qt::Key_unknown, Qt::NoModifier, before, QEvent::MouseMove, row};
}
// A double click as the window system delivers it, the button still held after it; a third
// press soon after makes a triple click.
std::vector<Step> DoubleClick(int row, const QString& before) {
  // The four steps end with the button down, so a Move added with Then drags on by words; a test
  // that wants the button up adds a Release.
  return {Press(row, before),
          Release(row, before),
          Press(row, before),
          {Qt::Key_unknown, Qt::NoModifier, before, QEvent::MouseButtonDblClick, row}};
}
// The double click is let go before the last press, which then counts as the third. That press is
// held, so a Move after it drags by lines.
std::vector<Step> TripleClick(int row, const QString& before) {
  std::vector<Step> steps = DoubleClick(row, before);
  steps.push_back(Release(row, before));
  steps.push_back(Press(row, before));
  return steps;
}
// `steps` is taken by value and handed back longer, so a call can wrap DoubleClick or TripleClick
// right inside a table row.
std::vector<Step> Then(std::vector<Step> steps, std::initializer_list<Step> more) {
  steps.insert(steps.end(), more);
  return steps;
}

constexpr Qt::KeyboardModifiers kCtrl = Qt::ControlModifier;
constexpr Qt::KeyboardModifiers kShift = Qt::ShiftModifier;

// Bits, joined with |. kNone is the plain case: Return makes a line break, Tab types nothing, the
// text can be edited. Return has a flag that turns it off because most rows want it on.
enum Flags { kNone = 0, kWantTabs = 1, kNoReturns = 2, kReadOnly = 4 };

// One row of the editing table. All offsets are bytes, so "é" counts two and CR LF counts two, and
// an anchor above the caret is a selection made backwards.
struct EditCase {
  std::string start;
  Offset anchor = 0;
  Offset caret = 0;
  int flags = kNone;
  std::vector<Step> steps;
  std::string expected;
  Offset expectedAnchor = 0;
  Offset expectedCaret = 0;
  // How often `changed` is told by the steps alone; an undo or a redo counts as one, a key that
  // does nothing as none.
  int changes = 0;
};

// A mouse event on the viewport, with the buttons held after it.
void SendMouse(QWidget* view, QEvent::Type type, QPointF at, Qt::MouseButtons held) {
  // As Qt has it, a move is caused by no button, and the buttons held are told apart from the one
  // that caused the event. `held` is the state after the event, so a release of the left button
  // passes NoButton.
  const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
  QMouseEvent event(type, at, view->mapToGlobal(at), button, held, Qt::NoModifier);
  QApplication::sendEvent(view, &event);
}

// Plays one step. Mouse events go to the viewport, which is where a scroll area gets them, and
// keys go to the widget itself.
void Send(TextArea* widget, const Step& step) {
  if (step.mouse != QEvent::None) {
    // Must be the margin that the text area leaves around its text, as kMargin in the test class
    // is; else the clicks land beside the characters meant.
    constexpr int kMargin = 4;
    const QFontMetrics metrics(widget->font());
    // The y is the middle of the line, so that rounding cannot put it on a neighbour. Row 1 with a
    // line height of 16 gives 4 + 16 + 8 = 28, in the second line, which spans 20 to 36.
    const QPointF at(kMargin + metrics.horizontalAdvance(step.text),
                     kMargin + step.row * metrics.height() + metrics.height() / 2);
    // A move counts the left button as held even after a Release step. Rows that move after a
    // release rely on this: the text area must have ended the drag by itself.
    const Qt::MouseButtons held =
        step.mouse == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
    SendMouse(widget->viewport(), step.mouse, at, held);
  } else if (step.key == Qt::Key_unknown) {
    QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, step.text, Qt::NoModifier);
  } else {
    QTest::keyClick(widget, step.key, step.modifiers);
  }
}

// The bytes 0 to 255 in rising order. The order matters to the caller: 10 comes before 13, so CR
// LF does not occur.
std::string AllBytes() {
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

}  // namespace

// Lets the type be a column of a test table, to be put in by newRow and taken out by QFETCH.
Q_DECLARE_METATYPE(EditCase)
Q_DECLARE_METATYPE(std::vector<Step>)

class TextAreaTest : public TextAreaFixture {
  Q_OBJECT

  QLineEdit* other = nullptr;  // a field to take the focus

  // The text's x at the start of the viewport's first line.
  static constexpr int kMargin = 4;
  // Taken from the font in use rather than a fixed number, so that the places clicked hold with
  // whatever font the test machine has.
  int LineHeight() const { return QFontMetrics(area->font()).height(); }
  // The x just after `text` at the start of a line. It holds only while the view is not scrolled
  // sideways, the line is aligned left and the text has no marks, whose boxes the font metrics do
  // not know.
  int XAfter(const QString& text) const {
    return kMargin + QFontMetrics(area->font()).horizontalAdvance(text);
  }

 private slots:
  // QTest runs this before each row of a table as well as before each plain test, so no row sees
  // the text, history or selection of the one before it. Tests that do not reset `changes` count
  // from here, so their first SetText is change 1.
  void init() {
    other = new QLineEdit;
    QVERIFY(OpenWindow(other));
  }
  void cleanup() { CloseWindow(); }

  // The values of a row stand in the order of EditCase: the text, anchor and caret at the start,
  // the flags, the steps, then the text, anchor, caret and number of changes expected.
  void editing_data() {
    QTest::addColumn<EditCase>("c");
    const QString eAcute = QString::fromUtf8("\xC3\xA9");
    const std::string hebrew = "\xD7\xA9\xD7\x9C";                 // shin, lamed
    const std::string thumb = "\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";  // thumbs up, skin tone
    auto row = [](const char* name, EditCase c) { QTest::newRow(name) << c; };
    row("typing", {"", 0, 0, kNone, {Type("a"), Type("b")}, "ab", 2, 2, 2});
    // The literal is cut before "b" because a hex escape takes in all the hex digits that follow:
    // \xA9b would be one escape, not a byte and a letter. Other rows cut theirs for the same
    // reason.
    row("typing a two-byte character", {"ab",
                                        1,
                                        1,
                                        kNone,
                                        {Type(eAcute)},
                                        "a\xC3\xA9"
                                        "b",
                                        3,
                                        3,
                                        1});
    // LF, CR and CR LF each become one CR LF: four letters and three breaks of two bytes make 10.
    // All came in one key event, hence one change.
    row("typed line breaks become CR LF",
        {"", 0, 0, kNone, {Type("a\nb\rc\r\nd")}, "a\r\nb\r\nc\r\nd", 10, 10, 1});
    // Half of a surrogate pair has no UTF-8 form, so a "?" stands in for it and the text gets no
    // bytes that are not a character.
    row("a lone surrogate types as ?",
        {"", 0, 0, kNone, {Type(QString(QChar(0xD800)))}, "?", 1, 1, 1});
    row("typing replaces the selection", {"abc", 0, 3, kNone, {Type("x")}, "x", 1, 1, 1});
    row("enter inserts CR LF", {"ab", 1, 1, kNone, {Key(Qt::Key_Return)}, "a\r\nb", 3, 3, 1});
    row("enter without WantReturns",
        {"ab", 1, 1, kNoReturns, {Key(Qt::Key_Return)}, "ab", 1, 1, 0});
    row("tab with WantTabs", {"ab", 1, 1, kWantTabs, {Key(Qt::Key_Tab)}, "a\tb", 2, 2, 1});
    row("tab without WantTabs", {"ab", 1, 1, kNone, {Key(Qt::Key_Tab)}, "ab", 1, 1, 0});
    row("ctrl+tab types a tab", {"ab", 1, 1, kNone, {Key(Qt::Key_Tab, kCtrl)}, "a\tb", 2, 2, 1});
    // The selection takes "a" and the whole break, bytes 0 to 3, and the tab goes in their place,
    // which leaves the caret at 1.
    row("ctrl+tab replaces the selection",
        {"a\r\nb", 0, 3, kNone, {Key(Qt::Key_Tab, kCtrl)}, "\tb", 1, 1, 1});
    // The undo takes back "b" alone: the tab ended the step before it, as a space does. Three keys
    // and one undo are the four changes.
    row("ctrl+tab tabs undo as typing",
        {"",
         0,
         0,
         kNone,
         {Type("a"), Key(Qt::Key_Tab, kCtrl), Type("b"), Key(Qt::Key_Z, kCtrl)},
         "a\t",
         2,
         2,
         4});
    row("ctrl+tab in read-only", {"ab", 1, 1, kReadOnly, {Key(Qt::Key_Tab, kCtrl)}, "ab", 1, 1, 0});
    // The caret at 3 is just after the break; both its bytes go and the caret comes to 1. Taking
    // one byte would leave a lone CR, which is a mark and no break.
    row("backspace takes CR LF whole",
        {"a\r\nb", 3, 3, kNone, {Key(Qt::Key_Backspace)}, "ab", 1, 1, 1});
    row("delete takes CR LF whole", {"a\r\nb", 1, 1, kNone, {Key(Qt::Key_Delete)}, "ab", 1, 1, 1});
    row("backspace takes a two-byte character",
        {"a\xC3\xA9", 3, 3, kNone, {Key(Qt::Key_Backspace)}, "a", 1, 1, 1});
    // Bytes that make no character count one by one, so from 3 only \xFE goes and \xFF stays.
    row("backspace takes one invalid byte", {"a\xFF\xFE"
                                             "b",
                                             3,
                                             3,
                                             kNone,
                                             {Key(Qt::Key_Backspace)},
                                             "a\xFF"
                                             "b",
                                             2,
                                             2,
                                             1});
    // The length is given because the literal would otherwise end at its zero byte.
    row("delete takes a mark",
        {std::string("a\0b", 3), 1, 1, kNone, {Key(Qt::Key_Delete)}, "ab", 1, 1, 1});
    row("delete takes a lone CR", {"a\rb", 1, 1, kNone, {Key(Qt::Key_Delete)}, "ab", 1, 1, 1});
    // Backspace goes by characters and not by graphemes: it takes the two bytes of the accent and
    // leaves the "e". The arrow keys step over both at once, as a row further down shows.
    row("backspace takes a combining mark alone",
        {"e\xCC\x81", 3, 3, kNone, {Key(Qt::Key_Backspace)}, "e", 1, 1, 1});
    row("backspace on a selection", {"abcd", 1, 3, kNone, {Key(Qt::Key_Backspace)}, "ad", 1, 1, 1});
    row("backspace at the start", {"ab", 0, 0, kNone, {Key(Qt::Key_Backspace)}, "ab", 0, 0, 0});
    row("delete at the end", {"ab", 2, 2, kNone, {Key(Qt::Key_Delete)}, "ab", 2, 2, 0});
    // From 7 back to the word's start at 4, so the space before the word stays.
    row("ctrl+backspace takes a word",
        {"foo bar", 7, 7, kNone, {Key(Qt::Key_Backspace, kCtrl)}, "foo ", 4, 4, 1});
    // Forward the space after the word goes too: the delete runs to the start of the next word, at
    // 4, and leaves "bar".
    row("ctrl+delete takes a word",
        {"foo bar", 0, 0, kNone, {Key(Qt::Key_Delete, kCtrl)}, "bar", 0, 0, 1});
    row("right steps over marks one by one", {std::string("\0\xFF\x01", 3),
                                              0,
                                              0,
                                              kNone,
                                              {Key(Qt::Key_Right), Key(Qt::Key_Right)},
                                              std::string("\0\xFF\x01", 3),
                                              2,
                                              2,
                                              0});
    row("right steps over CR LF", {"a\r\nb", 1, 1, kNone, {Key(Qt::Key_Right)}, "a\r\nb", 3, 3, 0});
    row("left steps over CR LF", {"a\r\nb", 3, 3, kNone, {Key(Qt::Key_Left)}, "a\r\nb", 1, 1, 0});
    // "e" and its combining accent are one caret stop: the caret goes from 0 past one byte and two
    // bytes to 3.
    row("right steps over a grapheme",
        {"e\xCC\x81x", 0, 0, kNone, {Key(Qt::Key_Right)}, "e\xCC\x81x", 3, 3, 0});
    // Two characters of four bytes each show as one emoji, so one key goes from 0 to 8 and never
    // rests between them.
    row("right steps over an emoji with its modifier",
        {thumb + "x", 0, 0, kNone, {Key(Qt::Key_Right)}, thumb + "x", 8, 8, 0});
    // Right goes forward through the bytes even where the letters run leftwards on screen: from 0
    // past the first two-byte letter to 2.
    row("right to left text moves in text order",
        {hebrew, 0, 0, kNone, {Key(Qt::Key_Right)}, hebrew, 2, 2, 0});
    row("backspace in right to left text",
        {hebrew, 4, 4, kNone, {Key(Qt::Key_Backspace)}, "\xD7\xA9", 2, 2, 1});
    row("shift+right selects", {"abc",
                                0,
                                0,
                                kNone,
                                {Key(Qt::Key_Right, kShift), Key(Qt::Key_Right, kShift)},
                                "abc",
                                0,
                                2,
                                0});
    // An arrow key without Shift does not step from the caret at 2, which would give 1; it only
    // drops the selection and goes to the end of it that lies that way.
    row("left collapses a selection to its start",
        {"abc", 0, 2, kNone, {Key(Qt::Key_Left)}, "abc", 0, 0, 0});
    // The selection was made backwards, with the caret at 0. Right still goes to the higher end,
    // 2, and not to one step after the caret.
    row("right collapses a selection to its end",
        {"abc", 2, 0, kNone, {Key(Qt::Key_Right)}, "abc", 2, 2, 0});
    row("ctrl+right goes to the next word",
        {"foo bar", 0, 0, kNone, {Key(Qt::Key_Right, kCtrl)}, "foo bar", 4, 4, 0});
    row("ctrl+left goes to the word's start",
        {"foo bar", 6, 6, kNone, {Key(Qt::Key_Left, kCtrl)}, "foo bar", 4, 4, 0});
    // The anchor stays at 7 while the caret goes to the word's start at 4, so the selection runs
    // backwards.
    row("ctrl+shift+left selects a word",
        {"foo bar", 7, 7, kNone, {Key(Qt::Key_Left, kCtrl | kShift)}, "foo bar", 7, 4, 0});
    row("home goes to the line's start",
        {"abc\r\ndef", 6, 6, kNone, {Key(Qt::Key_Home)}, "abc\r\ndef", 5, 5, 0});
    // Home must drop the selection and move the anchor along to 5, or Shift+End would select from
    // the old place.
    row("home, then shift+end selects the line", {"abc\r\ndef",
                                                  6,
                                                  6,
                                                  kNone,
                                                  {Key(Qt::Key_Home), Key(Qt::Key_End, kShift)},
                                                  "abc\r\ndef",
                                                  5,
                                                  8,
                                                  0});
    // End stops before the break: the second line begins at 5 and its break at 8, though the text
    // goes on to 10.
    row("end of the line",
        {"abc\r\ndef\r\n", 6, 6, kNone, {Key(Qt::Key_End)}, "abc\r\ndef\r\n", 8, 8, 0});
    row("shift+end selects to the line's end",
        {"abc\r\ndef", 1, 1, kNone, {Key(Qt::Key_End, kShift)}, "abc\r\ndef", 1, 3, 0});
    row("ctrl+end, then ctrl+shift+home selects back to the start",
        {"abc\r\ndef",
         1,
         1,
         kNone,
         {Key(Qt::Key_End, kCtrl), Key(Qt::Key_Home, kCtrl | kShift)},
         "abc\r\ndef",
         8,
         0,
         0});
    row("ctrl+home",
        {"abc\r\ndef", 7, 7, kNone, {Key(Qt::Key_Home, kCtrl)}, "abc\r\ndef", 0, 0, 0});
    row("ctrl+shift+end selects to the end",
        {"abc\r\ndef", 1, 1, kNone, {Key(Qt::Key_End, kCtrl | kShift)}, "abc\r\ndef", 1, 8, 0});
    // The lines start at 0, 8 and 12. The middle one has only two characters, so the caret waits
    // at its end, 10; the column of 5 is remembered and gives 12 + 5 = 17 on the last line.
    row("down and down keep the column", {"abcdef\r\nab\r\nabcdef",
                                          5,
                                          5,
                                          kNone,
                                          {Key(Qt::Key_Down), Key(Qt::Key_Down)},
                                          "abcdef\r\nab\r\nabcdef",
                                          17,
                                          17,
                                          0});
    // The remembered column again: going up from the short line's end would otherwise give 2, not
    // 5.
    row("down then up come back", {"abcdef\r\nab\r\nabcdef",
                                   5,
                                   5,
                                   kNone,
                                   {Key(Qt::Key_Down), Key(Qt::Key_Up)},
                                   "abcdef\r\nab\r\nabcdef",
                                   5,
                                   5,
                                   0});
    row("up on the first line goes to the start",
        {"abc\r\nd", 2, 2, kNone, {Key(Qt::Key_Up)}, "abc\r\nd", 0, 0, 0});
    row("down on the last line goes to the end",
        {"abc\r\ndef", 6, 6, kNone, {Key(Qt::Key_Down)}, "abc\r\ndef", 8, 8, 0});
    // Column 1 of the second line, which begins at 5, is 6; the anchor stays at 1.
    row("shift+down selects",
        {"abc\r\nabc", 1, 1, kNone, {Key(Qt::Key_Down, kShift)}, "abc\r\nabc", 1, 6, 0});
    row("ctrl+a selects all",
        {"ab\r\nc", 1, 1, kNone, {Key(Qt::Key_A, kCtrl)}, "ab\r\nc", 0, 5, 0});
    // A typed space closes the undo step with itself inside, so "ab " is one step and "c" the
    // next, and one undo leaves "ab ". Four keys and the undo make five changes.
    row("undo a word typed", {"",
                              0,
                              0,
                              kNone,
                              {Type("a"), Type("b"), Type(" "), Type("c"), Key(Qt::Key_Z, kCtrl)},
                              "ab ",
                              3,
                              3,
                              5});
    // The steps are "a " and "c", so two undos empty the text that three keys typed.
    row("undo twice",
        {"",
         0,
         0,
         kNone,
         {Type("a"), Type(" "), Type("c"), Key(Qt::Key_Z, kCtrl), Key(Qt::Key_Z, kCtrl)},
         "",
         0,
         0,
         5});
    row("redo with ctrl+shift+z",
        {"",
         0,
         0,
         kNone,
         {Type("a"), Type(" "), Type("c"), Key(Qt::Key_Z, kCtrl), Key(Qt::Key_Z, kCtrl | kShift)},
         "a c",
         3,
         3,
         5});
    row("redo with ctrl+y", {"x",
                             1,
                             1,
                             kNone,
                             {Type("a"), Key(Qt::Key_Z, kCtrl), Key(Qt::Key_Y, kCtrl)},
                             "xa",
                             2,
                             2,
                             3});
    // With an empty history the key does nothing and `changed` stays silent. The text put in by
    // SetText is no step that could be undone.
    row("nothing to undo", {"x", 0, 0, kNone, {Key(Qt::Key_Z, kCtrl)}, "x", 0, 0, 0});
    // Left and Right bring the caret back to where it was, yet the typing on either side is no
    // longer one step: undo takes "b" alone. Without the two keys it would take both letters.
    row("moving the caret closes the undo step",
        {"",
         0,
         0,
         kNone,
         {Type("a"), Key(Qt::Key_Left), Key(Qt::Key_Right), Type("b"), Key(Qt::Key_Z, kCtrl)},
         "a",
         1,
         1,
         3});
    // Two backspaces in a row are one step, so one undo brings back both letters and puts the
    // caret after them.
    row("backspaces undo together",
        {"abc",
         3,
         3,
         kNone,
         {Key(Qt::Key_Backspace), Key(Qt::Key_Backspace), Key(Qt::Key_Z, kCtrl)},
         "abc",
         3,
         3,
         3});
    // Typing over a selection removes and inserts, and both undo together. The selection itself
    // does not come back: the caret stands after the restored "ab", at 2.
    row("undo puts back what a selection lost",
        {"abc", 0, 2, kNone, {Type("x"), Key(Qt::Key_Z, kCtrl)}, "abc", 2, 2, 2});
    // "foo bar baz", "qux quux", "end": words at 0, 4, 8 | 13, 17 | 23; lines at 0, 13, 23.
    const std::string words = "foo bar baz\r\nqux quux\r\nend";
    row("a drag selects by characters", {words,
                                         0,
                                         0,
                                         kNone,
                                         {Press(0, "f"), Move(0, "foo b"), Release(0, "foo b")},
                                         words,
                                         1,
                                         5,
                                         0});
    // The double click takes "foo", 0 to 3. The mouse then stands inside "baz", which is taken to
    // its end at 11 and not just to the mouse at 9.
    row("double-click then drag right takes whole words",
        {words, 0, 0, kNone, Then(DoubleClick(0, "fo"), {Move(0, "foo bar b")}), words, 0, 11, 0});
    // Dragging back past the word first clicked turns the selection round: the anchor goes to the
    // far end of "baz", 11, so that the whole word stays selected, and the caret to the start of
    // "foo".
    row("double-click then drag left takes whole words",
        {words, 0, 0, kNone, Then(DoubleClick(0, "foo bar ba"), {Move(0, "f")}), words, 11, 0, 0});
    // The mouse at 8 is at the start of "baz" but not in it, so the selection ends there; taking
    // the word at that place would give 11.
    row("double-click then drag to a word's start stops there",
        {words, 0, 0, kNone, Then(DoubleClick(0, "f"), {Move(0, "foo bar ")}), words, 0, 8, 0});
    // The word first clicked is "bar", 4 to 7. In the second line the mouse stands at 13 + 6 = 19,
    // inside "quux", which ends at 21.
    row("double-click then drag to the next line",
        {words, 0, 0, kNone,
         Then(DoubleClick(0, "foo b"), {Move(1, "qux qu"), Release(1, "qux qu")}), words, 4, 21,
         0});
    // The word clicked is the least that a drag by words selects: back inside it the selection is
    // 4 to 7 again, neither smaller nor as wide as the drag had made it.
    row("double-click, drag away and back keeps the word",
        {words, 0, 0, kNone,
         Then(DoubleClick(0, "foo b"), {Move(0, "foo bar ba"), Move(0, "foo ba")}), words, 4, 7,
         0});
    // By lines, each line counts with its break: the second line, 13 to 23, is taken whole though
    // the mouse is only after its first letter.
    row("triple-click then drag down takes whole lines",
        {words, 0, 0, kNone, Then(TripleClick(0, "fo"), {Move(1, "q")}), words, 0, 23, 0});
    // The last line has no break, so it ends with the text, at 23 + 3 = 26.
    row("triple-click then drag to the last line",
        {words, 0, 0, kNone, Then(TripleClick(0, "fo"), {Move(2, "e")}), words, 0, 26, 0});
    // The line first clicked, 23 to 26, stays selected whole, so the anchor is at its end, and the
    // caret goes to the start of the first line.
    row("triple-click then drag up takes whole lines",
        {words, 0, 0, kNone, Then(TripleClick(2, "e"), {Move(0, "foo")}), words, 26, 0, 0});
    row("triple-click, drag away and back keeps the line",
        {words, 0, 0, kNone,
         Then(TripleClick(1, "q"), {Move(0, "f"), Move(1, "qux q"), Release(1, "qux q")}), words,
         13, 23, 0});
    // The move still reports the left button as held, so it is the release, and not the buttons of
    // the move, that must end the drag.
    row("after the release a move selects nothing more",
        {words, 0, 0, kNone, Then(DoubleClick(0, "fo"), {Release(0, "fo"), Move(0, "foo bar b")}),
         words, 0, 3, 0});
    row("read-only takes no edit", {"ab",
                                    1,
                                    1,
                                    kReadOnly,
                                    {Type("x"), Key(Qt::Key_Return), Key(Qt::Key_Backspace),
                                     Key(Qt::Key_Delete), Key(Qt::Key_Delete, kCtrl)},
                                    "ab",
                                    1,
                                    1,
                                    0});
    // Read-only wins over the wish for tabs: Tab types nothing and leaves the caret at 0, from
    // where Shift+Right selects one character.
    row("read-only still selects", {"ab",
                                    0,
                                    0,
                                    kReadOnly | kWantTabs,
                                    {Key(Qt::Key_Tab), Key(Qt::Key_Right, kShift)},
                                    "ab",
                                    0,
                                    1,
                                    0});
  }
  // Runs one row of the table. The flags are all set in each run, and the selection is set after
  // the text, since a new text puts the caret at its start.
  void editing() {
    QFETCH(EditCase, c);
    area->SetText(c.start);
    area->SetWantTabs(c.flags & kWantTabs);
    area->SetWantReturns(!(c.flags & kNoReturns));
    area->SetReadOnly(c.flags & kReadOnly);
    area->SetSelection(c.anchor, c.caret);
    // Checked before the steps, so that a start that the text area did not take as given fails
    // here and not as a puzzling result later.
    QCOMPARE(area->Anchor(), c.anchor);
    QCOMPARE(area->Caret(), c.caret);
    // SetText above was told as a change; from here only the steps count.
    changes = 0;
    for (const Step& step : c.steps) Send(area, step);
    QCOMPARE(area->Text(), c.expected);
    QCOMPARE(area->Anchor(), c.expectedAnchor);
    QCOMPARE(area->Caret(), c.expectedCaret);
    QCOMPARE(changes, c.changes);
  }

  void everyByteComesBackExactly() {
    const std::string bytes = AllBytes();
    area->SetText(bytes);
    QCOMPARE(changes, 1);
    QCOMPARE(area->Text(), bytes);
    QCOMPARE(area->Size(), Offset(256));
    // Each byte is a caret stop of its own: LF (10) comes before CR (13), so no pair is a break.
    int stops = 0;
    // The bound ends the loop if a key should fail to move the caret, and the count below then
    // fails instead of the test hanging.
    while (area->Caret() < area->Size() && stops < 1000) {
      QTest::keyClick(area, Qt::Key_Right);
      ++stops;
    }
    QCOMPARE(stops, 256);
    // An edit and its undo leave the bytes as they were.
    area->SetSelection(100, 100);
    QTest::keyClick(area, Qt::Key_X);
    QTest::keyClick(area, Qt::Key_Z, kCtrl);
    QCOMPARE(area->Text(), bytes);
    // The text set, the key typed and its undo. The 256 arrow keys told no change.
    QCOMPARE(changes, 3);
  }

  void stepsOverTheCutsOfALongLine() {
    // "a" then two-byte characters past the second cut, without a break: the cuts counted
    // from the start (at every kBlockBytes, an even number) fall inside characters and move
    // on a byte.
    constexpr Offset kCut = textpos::kBlockBytes;
    // The letter in front puts the starts of the characters at odd offsets: 1, 3, 5 and so on. An
    // even cut therefore falls on a character's second byte; an odd one would fall between
    // characters and the test would prove nothing.
    static_assert(kCut % 2 == 0);
    // Grown to at least two and a half cuts, so that the places tried around the second cut have
    // text on both sides.
    std::string text = "a";
    while (Offset(text.size()) < 2 * kCut + kCut / 2) text += "\xC3\xA9";
    area->SetText(text);
    // One character after the first cut. The character that the cut would split spans kCut - 1 to
    // kCut + 1, and Left must cross it in one step.
    area->SetSelection(kCut + 1, kCut + 1);
    QTest::keyClick(area, Qt::Key_Left);
    QCOMPARE(area->Caret(), kCut - 1);
    QTest::keyClick(area, Qt::Key_Right);
    QTest::keyClick(area, Qt::Key_Right);
    QCOMPARE(area->Caret(), kCut + 3);
    // Two backspaces take the bytes from 2 * kCut - 1 up to 2 * kCut + 3, the first of their
    // characters being the one that lies over the cut.
    area->SetSelection(2 * kCut + 3, 2 * kCut + 3);
    QTest::keyClick(area, Qt::Key_Backspace);
    QTest::keyClick(area, Qt::Key_Backspace);
    QCOMPARE(area->Caret(), 2 * kCut - 1);
    QTest::keyClick(area, Qt::Key_Delete);
    // Four bytes went by the backspaces and two by Delete, all from the same place, so six in a
    // row are missing there.
    text.erase(std::size_t(2 * kCut - 1), 6);
    QCOMPARE(area->Text(), text);
    QTest::keyClick(area, Qt::Key_Left);
    QTest::keyClick(area, Qt::Key_Left);
    QCOMPARE(area->Caret(), 2 * kCut - 5);
    QTest::keyClick(area, Qt::Key_End, kCtrl);
    QCOMPARE(area->Caret(), Offset(text.size()));
    // It also brings the view back to the line's start, where the clicks below expect it.
    QTest::keyClick(area, Qt::Key_Home, kCtrl);
    QCOMPARE(area->Caret(), Offset(0));
    // A triple click selects the whole line, every block of it.
    QTest::mouseDClick(area->viewport(), Qt::LeftButton, {}, QPoint(XAfter("a"), kMargin + 2));
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, QPoint(XAfter("a"), kMargin + 2));
    QCOMPARE(area->Anchor(), Offset(0));
    QCOMPARE(area->Caret(), Offset(text.size()));
  }

  // Goes through SetText with a string moved in, with a view and with an empty string. Besides the
  // text, each call sets the caret to the start and drops the history.
  void setTextAdoptsAndStartsAFreshHistory() {
    std::string text = "a\r\nb";
    area->SetText(std::move(text));
    QCOMPARE(area->Text(), std::string("a\r\nb"));
    QVERIFY(!area->IsEmpty());
    QTest::keyClick(area, Qt::Key_X);
    area->SetText(std::string_view("new"));
    QCOMPARE(changes, 3);
    // The key typed before the second SetText must not come back: undoing it in the new text would
    // change bytes it never touched.
    QTest::keyClick(area, Qt::Key_Z, kCtrl);
    QCOMPARE(area->Text(), std::string("new"));
    QCOMPARE(area->Caret(), Offset(0));
    area->SetText(std::string());
    QVERIFY(area->IsEmpty());
    QCOMPARE(area->Size(), Offset(0));
  }

  // Without the wish for tabs, Tab must reach Qt's focus handling rather than be swallowed.
  // Shift+Tab sent to the other field brings the focus back and shows that the two are neighbours
  // in the order.
  void tabMovesTheFocusWithoutWantTabs() {
    area->SetText("ab");
    QVERIFY(area->hasFocus());
    QTest::keyClick(area, Qt::Key_Tab);
    QVERIFY(other->hasFocus());
    QTest::keyClick(other, Qt::Key_Tab, kShift);
    QVERIFY(area->hasFocus());
    QCOMPARE(area->Text(), std::string("ab"));
  }

  void wrappedLinesHaveTheirOwnHomeAndEnd() {
    // Room for "aaaa " but not for "aaaa bbbb": the line wraps at each space.
    const int caret = area->style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, area);
    // Two pixels less than both words need, so that the second word cannot stay on the first line
    // whatever the font.
    const int text = QFontMetrics(area->font()).horizontalAdvance("aaaa bbbb") - 2;
    // The outer width: the text, a margin on each side, the caret and the frame on each side.
    area->setFixedWidth(text + 2 * kMargin + caret + 2 * area->frameWidth());
    // The new size has to reach the viewport before the text is laid out in it.
    QApplication::processEvents();
    area->SetText("aaaa bbbb cccc");
    area->SetWordWrap(true);
    // End stops before the space, at 4. The place after the space, 5, is where the next line as
    // shown begins.
    QTest::keyClick(area, Qt::Key_End);
    QCOMPARE(area->Caret(), Offset(4));
    // Down keeps the column and comes to the second line, and Home there goes to 5, not to the
    // start of the whole line at 0.
    QTest::keyClick(area, Qt::Key_Down);
    QTest::keyClick(area, Qt::Key_Home);
    QCOMPARE(area->Caret(), Offset(5));
    // The third line holds "cccc", from 10 to 14, and its End is the end of the text.
    QTest::keyClick(area, Qt::Key_Down);
    QTest::keyClick(area, Qt::Key_End);
    QCOMPARE(area->Caret(), Offset(14));
    // Unwrapped, the line is one line.
    area->SetWordWrap(false);
    area->SetSelection(0, 0);
    QTest::keyClick(area, Qt::Key_End);
    QCOMPARE(area->Caret(), Offset(14));
    // There is no line below, so Down goes to the end of the text, where End already put the
    // caret.
    QTest::keyClick(area, Qt::Key_Down);
    QCOMPARE(area->Caret(), Offset(14));
  }

  // A run of marks wider than the line wraps inside a mark's box; the mark shows on the line
  // where its box starts. Home and End keep the caret on its line as shown, at its first
  // and last places.
  void homeAndEndStayOnALineThatAWrapStartsInsideAMark() {
    // Narrow enough for the row of boxes below not to fit on one line; the check that the first
    // and last places differ in height makes sure of it.
    area->setFixedWidth(100);
    QApplication::processEvents();
    const std::string marks(31, '\x80');
    area->SetText(marks);
    // Which line as shown a place is on, told by the top of its box: two places are on the same
    // line when their tops are equal.
    const auto top = [this](Offset at) { return area->CharacterBox(at).top(); };
    QVERIFY(top(0) < top(area->Size()));
    for (Offset at = 0; at <= area->Size(); ++at) {
      const QString where = QString("from %1").arg(at);
      area->SetSelection(at, at);
      QTest::keyClick(area, Qt::Key_Home);
      const Offset home = area->Caret();
      QVERIFY2(top(home) == top(at), qPrintable(where + QString(": Home to %1").arg(home)));
      // Home reached the first place of the line when the place before it is on a line above, or
      // there is none.
      QVERIFY2(home == 0 || top(home - 1) < top(home), qPrintable(where));
      // End starts from where Home left the caret, which the check above found to be on the line
      // of `at`, so the tops can still be compared with that of `at`.
      QTest::keyClick(area, Qt::Key_End);
      const Offset end = area->Caret();
      QVERIFY2(top(end) == top(at), qPrintable(where + QString(": End to %1").arg(end)));
      // The same test from the other side: the place after the one that End found has to be on a
      // lower line.
      QVERIFY2(end == area->Size() || top(end + 1) > top(end), qPrintable(where));
    }
  }

  // Wrapped, a line that starts right to left is aligned right and one left to right is
  // aligned left; unwrapped, both are aligned left.
  void rightToLeftLinesAreAlignedRightWhenWrapped() {
    area->SetText("\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D = shalom\r\nkey = value");
    // Four Hebrew letters of two bytes are 8, " = shalom" is 9 and the break 2, together 19.
    const Offset latin = 19;  // the start of "key"
    // Asks for the caret's rectangle as an input method would, and moves the caret there to do so,
    // so each call changes the selection.
    const auto caretX = [this](Offset at) {
      area->SetSelection(at, at);
      return area->inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    };
    const int width = area->viewport()->width();
    area->SetWordWrap(true);
    // The first character of a right-to-left line is at its right end.
    QVERIFY2(caretX(0) > width - 2 * kMargin, qPrintable(QString::number(caretX(0))));
    QVERIFY(caretX(latin) < 2 * kMargin);
    area->SetWordWrap(false);
    // The first Hebrew letter is at the right end of its word even when the line is aligned left,
    // so its x is not near the margin; it is only required to be in the left half.
    QVERIFY2(caretX(0) < width / 2, qPrintable(QString::number(caretX(0))));
    QVERIFY(caretX(latin) < 2 * kMargin);
  }

  // The view cannot be asked directly which line is on top, so the test clicks at fixed places of
  // the window and reads from the caret which text is there.
  void theViewFollowsTheCaret() {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "line " + std::to_string(i) + "\r\n";
    text += "end";
    area->SetText(text);
    // The middle of the lowest line when the view is scrolled to the end, with the bottom margin
    // below it.
    const int bottom = area->viewport()->height() - kMargin - LineHeight() / 2;
    QTest::keyClick(area, Qt::Key_End, kCtrl);
    QCOMPARE(area->Caret(), Offset(text.size()));
    // The last line shows at the bottom.
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, QPoint(XAfter("e"), bottom));
    // The click is after the "e" of "end", two bytes before the end of the text.
    QCOMPARE(area->Caret(), Offset(text.size() - 2));
    QTest::keyClick(area, Qt::Key_Home, kCtrl);
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, QPoint(XAfter("l"), kMargin + 2));
    QCOMPARE(area->Caret(), Offset(1));
    // Page Down moves the caret and the view by the same lines: the caret stays on top.
    QTest::keyClick(area, Qt::Key_PageDown);
    const Offset caret = area->Caret();
    // The first lines have 8 bytes each, so one line down from 1 would be 9; more than 10 means
    // that the caret moved at least two lines.
    QVERIFY(caret > 10);
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, QPoint(XAfter("l"), kMargin + 2));
    QCOMPARE(area->Caret(), caret);
    QTest::keyClick(area, Qt::Key_PageUp);
    QCOMPARE(area->Caret(), Offset(1));
  }

  // Moves the bars themselves, not the caret, and then clicks to see which line came to the place.
  // Each line has 6 bytes, so the caret's offset gives the line.
  void scrollBarsMoveTheView() {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += "line\r\n";
    text += "end";
    area->SetText(text);
    // Made to show always, so that the test does not depend on when the text area would show the
    // bar by itself.
    area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QApplication::processEvents();
    QScrollBar* bar = area->verticalScrollBar();
    QVERIFY(bar->isVisible());
    const QPoint top(kMargin, kMargin + 2);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, top);
    // Two single steps are two lines: the third line is on top, and it starts at 2 * 6 = 12.
    QCOMPARE(area->Caret(), Offset(2 * 6));
    bar->triggerAction(QAbstractSlider::SliderToMaximum);
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {},
                      QPoint(XAfter("e"), area->viewport()->height() - kMargin - LineHeight() / 2));
    QCOMPARE(area->Caret(), Offset(text.size() - 2));
    bar->triggerAction(QAbstractSlider::SliderToMinimum);
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, top);
    QCOMPARE(area->Caret(), Offset(0));
  }

  void anUnwrappedLineScrollsSideways() {
    area->SetWordWrap(false);
    area->SetText(std::string(500, 'x') + "\r\nshort");
    QScrollBar* bar = area->horizontalScrollBar();
    QCOMPARE(bar->value(), 0);
    QTest::keyClick(area, Qt::Key_End);
    QCOMPARE(area->Caret(), Offset(500));
    QVERIFY(bar->value() > 0);
    // The caret shows: a click where the view ends lands near the line's end.
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {},
                      QPoint(area->viewport()->width() - 1, kMargin + 2));
    // A loose bound, since the number of letters on screen depends on the font. Had the view not
    // followed the caret, the click at the right edge would have landed far nearer to the line's
    // start.
    QVERIFY(area->Caret() > 400);
    QTest::keyClick(area, Qt::Key_Home);
    QCOMPARE(bar->value(), 0);
  }

  void mouseSelects() {
    area->SetText("foo bar\r\nbaz");
    const int y = kMargin + LineHeight() / 2;
    QWidget* view = area->viewport();
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(XAfter("fo"), y));
    QCOMPARE(area->Caret(), Offset(2));
    QCOMPARE(area->Anchor(), Offset(2));
    // Shift keeps the anchor of the click before, at 2, and moves only the caret.
    QTest::mouseClick(view, Qt::LeftButton, kShift, QPoint(XAfter("foo b"), y));
    QCOMPARE(area->Anchor(), Offset(2));
    QCOMPARE(area->Caret(), Offset(5));
    // A drag selects from the press to where the mouse is.
    QTest::mousePress(view, Qt::LeftButton, {}, QPoint(XAfter("f"), y));
    QTest::mouseMove(view, QPoint(XAfter("ba"), y + LineHeight()));
    QTest::mouseRelease(view, Qt::LeftButton, {}, QPoint(XAfter("ba"), y + LineHeight()));
    QCOMPARE(area->Anchor(), Offset(1));
    // The second line starts at 9, and two letters in is 11: a drag across the break counts both
    // of its bytes.
    QCOMPARE(area->Caret(), Offset(11));
    QTest::mouseDClick(view, Qt::LeftButton, {}, QPoint(XAfter("foo b"), y));
    QCOMPARE(area->Anchor(), Offset(4));
    QCOMPARE(area->Caret(), Offset(7));
    // A third click selects the line with its break.
    QTest::mouseClick(view, Qt::LeftButton, {}, QPoint(XAfter("foo b"), y));
    QCOMPARE(area->Anchor(), Offset(0));
    QCOMPARE(area->Caret(), Offset(9));
    // The one change is the SetText; no selecting by mouse may tell another.
    QCOMPARE(changes, 1);
  }

  // Each turn: the wheel's angle (120 a notch; touchpads and fine wheels send less) and the
  // pixels a touchpad moved, in line heights; negative turns scroll down.
  void wheelScrolls_data() {
    QTest::addColumn<int>("top");
    // The two numbers of a turn are packed in a point: x is the angle, y the pixels as a number of
    // line heights. wheelScrolls turns the y into pixels once the font is known.
    QTest::addColumn<QList<QPointF>>("turns");
    QTest::addColumn<int>("expected");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<qreal>("pages");  // more pages of lines on screen to expect
    auto row = [](const char* name, int top, QList<QPointF> turns, int expected,
                  Qt::KeyboardModifiers modifiers = Qt::NoModifier, qreal pages = 0) {
      QTest::newRow(name) << top << turns << expected << modifiers << pages;
    };
    // Three lines a notch.
    row("a notch", 0, {{-120, 0}}, 3);
    row("two notches", 0, {{-240, 0}}, 6);
    row("a notch up", 60, {{120, 0}}, 57);
    row("up past the top", 60, {{3000, 0}}, 0);
    // 15 is an eighth of a notch and so 3/8 of a line: too little to scroll, but not lost, as the
    // next rows show.
    row("a step of 15 is kept", 0, {{-15, 0}}, 0);
    // Three times 3/8 is 9/8 of a line: one line goes and an eighth is kept.
    row("three steps of 15 make a line", 0, {{-15, 0}, {-15, 0}, {-15, 0}}, 1);
    row("eight steps of 15 make a notch", 0, QList<QPointF>(8, {-15, 0}), 3);
    row("three steps of 40 make a notch", 0, {{-40, 0}, {-40, 0}, {-40, 0}}, 3);
    // Half a notch is a line and a half; only the whole line goes, and the next row shows the
    // other half being kept.
    row("a step of 60 makes a line", 0, {{-60, 0}}, 1);
    row("two steps of 60 make a notch", 0, {{-60, 0}, {-60, 0}}, 3);
    // 180 in all is four and a half lines, so from 60 the view comes to 56.
    row("steps of 60 up", 60, {{60, 0}, {60, 0}, {60, 0}}, 56);
    // 100 down is two and a half lines: the view goes to 62 and keeps half a line. 40 up is
    // exactly one line, giving 61. Had the half been set against it, only half a line up would be
    // left and the view would stay at 62.
    row("turning back drops what was kept", 60, {{-100, 0}, {40, 0}}, 61);
    // The angle alone would scroll nothing, as it is 3/8 of a line; the pixels make two and a half
    // lines, of which two go.
    row("pixels go before the angle", 0, {{-15, -2.5}}, 2);
    row("pixels alone", 0, {{0, -3.5}}, 3);
    row("pixels add up", 0, {{-15, -0.6}, {-15, -0.6}}, 1);
    row("pixels up", 60, {{15, 1.4}, {15, 1.4}}, 58);
    // 0.6 down scrolls nothing yet. The turn up drops it, so 1.2 up is a whole line, to 59; with
    // the rest set against it 0.6 would be left, and no line would go.
    row("pixels turning back drop what was kept", 60, {{-15, -0.6}, {15, 1.2}}, 59);
    // With Ctrl or Shift, by pages: a notch a page, never more.
    row("ctrl: a notch is a page", 0, {{-120, 0}}, 0, kCtrl, 1);
    // The page is known only when the test runs. With 15 lines a page, int(-0.5 * 15) is -7 and
    // the view goes from 60 to 53.
    row("shift: half a notch is half a page", 60, {{60, 0}}, 60, kShift, -0.5);
    // Three notches in one event stop at one page, where without the limit they would be three.
    row("ctrl: three notches are a page", 0, {{-360, 0}}, 0, kCtrl, 1);
  }
  void wheelScrolls() {
    QFETCH(int, top);
    QFETCH(QList<QPointF>, turns);
    QFETCH(int, expected);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(qreal, pages);
    // The lines a notch are a setting of the desktop; the numbers of the table are worked out for
    // three.
    QApplication::setWheelScrollLines(3);
    std::string text;
    for (int i = 0; i < 100; ++i) text += "x\r\n";
    area->SetText(text);
    // A page is as many lines as Page Down moves.
    QTest::keyClick(area, Qt::Key_PageDown);
    // Each line is "x" and its break, 3 bytes, and the caret began at 0, so its offset over 3 is
    // the number of lines that Page Down moved.
    const int page = int(area->Caret() / 3);
    QVERIFY(page > 4);
    expected += int(pages * page);
    area->SetSelection(0, 0);
    // The view starts with line `top` on top.
    area->Show(Offset(top) * 3);
    const QPoint first(kMargin, kMargin + 2);
    // The click at the top puts the caret in the line shown there, which proves the start of the
    // test before any turn of the wheel.
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, first);
    QCOMPARE(area->Caret(), Offset(top) * 3);
    const QPointF at(10, 10);
    for (const QPointF& turn : turns) {
      const QPoint pixels(0, qRound(turn.y() * LineHeight()));
      QWheelEvent wheel(at, area->viewport()->mapToGlobal(at), pixels, QPoint(0, int(turn.x())),
                        Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
      QApplication::sendEvent(area->viewport(), &wheel);
    }
    // The same click again: now the caret tells which line the turns brought to the top.
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, first);
    QCOMPARE(area->Caret(), Offset(expected) * 3);
    QCOMPARE(changes, 1);
  }

  // The pointer held above or below the view during a drag: each tick of the timer scrolls,
  // more lines the further away the pointer is, and the selection follows.
  void aHeldDragScrollsOnATimer() {
    std::string text;
    for (int i = 0; i < 1000; ++i) text += QString::asprintf("l%03d\r\n", i).toStdString();
    area->SetText(text);
    // Found by its object name among the area's children, so the name is part of what this test
    // depends on.
    auto* timer = area->findChild<QTimer*>("autoScroll");
    QVERIFY(timer != nullptr);
    // Only the test makes it tick.
    timer->setInterval(24 * 3600 * 1000);
    QWidget* view = area->viewport();
    const int height = view->height();
    const qreal x = XAfter("l0");
    const auto lineOfCaret = [this] { return int(area->Caret() / 6); };
    // Hands the timer its own event, as the event loop would, so the test decides how often it
    // ticks and waits for nothing. The check that it is active comes first, since an idle timer
    // must not be made to scroll.
    const auto tick = [timer] {
      QVERIFY(timer->isActive());
      QTimerEvent event(timer->timerId());
      QApplication::sendEvent(timer, &event);
    };
    SendMouse(view, QEvent::MouseButtonPress, QPointF(x, kMargin + 2), Qt::LeftButton);
    SendMouse(view, QEvent::MouseMove, QPointF(x, kMargin + 2 * LineHeight()), Qt::LeftButton);
    // Inside the view the selection follows the mouse without help; the timer is only for a
    // pointer that stays outside and so sends no more moves.
    QVERIFY(!timer->isActive());
    QCOMPARE(lineOfCaret(), 2);
    // Just below the view.
    SendMouse(view, QEvent::MouseMove, QPointF(x, height + 1), Qt::LeftButton);
    QVERIFY(timer->isActive());
    const int start = lineOfCaret();
    tick();
    const int near1 = lineOfCaret();
    tick();
    const int near2 = lineOfCaret();
    QVERIFY2(near1 > start, qPrintable(QString("%1 %2").arg(start).arg(near1)));
    // The step is taken between two ticks with the pointer in the same place. The way from `start`
    // to the first tick is not used, as it need only be some way down.
    const int nearStep = near2 - near1;
    QVERIFY(nearStep >= 1);
    // Four line heights further down: four more lines each tick.
    SendMouse(view, QEvent::MouseMove, QPointF(x, height + 4 * LineHeight() + 1), Qt::LeftButton);
    tick();
    // The first tick at the new place is left out in the same way, and the second one measured
    // from it.
    const int far1 = lineOfCaret();
    tick();
    QCOMPARE(lineOfCaret() - far1, nearStep + 4);
    QCOMPARE(area->Anchor(), Offset(2));
    // Above the view: a line a tick at the edge, three at two line heights above it.
    SendMouse(view, QEvent::MouseMove, QPointF(x, -1), Qt::LeftButton);
    const int top = lineOfCaret();
    tick();
    // Just above the edge the step is one line.
    QCOMPARE(lineOfCaret(), top - 1);
    SendMouse(view, QEvent::MouseMove, QPointF(x, -2 * LineHeight() - 1), Qt::LeftButton);
    tick();
    // Three more lines after the one before: `top` - 1 - 3. The step grew by the two line heights
    // that the pointer went up.
    QCOMPARE(lineOfCaret(), top - 4);
    // The column stays with the mouse's x, after "l0", while the lines go by.
    QCOMPARE(area->Caret(), Offset(top - 4) * 6 + 2);
    // Back inside, the view stays; after the release nothing scrolls.
    SendMouse(view, QEvent::MouseMove, QPointF(x, kMargin + 2), Qt::LeftButton);
    QVERIFY(!timer->isActive());
    // Out of the view once more, so that the release below finds the timer running and has
    // something to stop.
    SendMouse(view, QEvent::MouseMove, QPointF(x, height + 1), Qt::LeftButton);
    QVERIFY(timer->isActive());
    const Offset caret = area->Caret();
    SendMouse(view, QEvent::MouseButtonRelease, QPointF(x, height + 1), Qt::NoButton);
    QVERIFY(!timer->isActive());
    QCOMPARE(area->Caret(), caret);
    QCOMPARE(area->Anchor(), Offset(2));
    // Losing the focus ends a drag too.
    area->SetSelection(0, 0);
    SendMouse(view, QEvent::MouseButtonPress, QPointF(x, kMargin + 2), Qt::LeftButton);
    SendMouse(view, QEvent::MouseMove, QPointF(x, -1), Qt::LeftButton);
    QVERIFY(timer->isActive());
    other->setFocus();
    QVERIFY(!timer->isActive());
    QCOMPARE(changes, 1);
  }

  // Inside the text a break is CR LF and any byte may stand; on the clipboard a break is LF and
  // all is Unicode. Copy and paste change one form into the other.
  void clipboardCopiesAndPastes() {
    QClipboard* clipboard = QApplication::clipboard();
    area->SetText(std::string("ab\r\nc\xFF", 6));
    area->SetSelection(1, 6);
    QTest::keyClick(area, Qt::Key_C, kCtrl);
    // The byte \xFF is no character, so the clipboard gets U+FFFD for it.
    QCOMPARE(clipboard->text(), QString::fromUtf8("b\nc\xEF\xBF\xBD"));
    QTest::keyClick(area, Qt::Key_X, kCtrl);
    QCOMPARE(area->Text(), std::string("a"));
    QCOMPARE(clipboard->text(), QString::fromUtf8("b\nc\xEF\xBF\xBD"));
    // Every kind of line break pastes as CR LF, and what UTF-8 cannot hold as "?".
    clipboard->setText(QString("1\n2\r3\r\n4") + QChar(0xDC00));
    QTest::keyClick(area, Qt::Key_V, kCtrl);
    QCOMPARE(area->Text(), std::string("a1\r\n2\r\n3\r\n4?"));
    // "a1", "2" and "3" with breaks of two bytes between them, then "4?": 2 + 2 + 1 + 2 + 1 + 2 +
    // 2 = 12, the end of what was pasted.
    QCOMPARE(area->Caret(), Offset(12));
    QCOMPARE(changes, 3);
    // The paste goes as one step, and the cut before it stays done.
    QTest::keyClick(area, Qt::Key_Z, kCtrl);
    QCOMPARE(area->Text(), std::string("a"));
  }

  // Characters that a file may hold go to the clipboard as themselves and paste back as the
  // same bytes: the separators are no line breaks, a byte order mark is kept.
  void charactersCrossTheClipboardAsThemselves_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("copied");
    // Views are taken rather than plain pointers, so the lengths come along with the bytes.
    const auto row = [](const char* name, std::string_view bytes, std::u16string_view copied) {
      QTest::newRow(name) << QByteArray(bytes.data(), qsizetype(bytes.size()))
                          << QStringView(copied).toString();
    };
    row("line separator", "a\xE2\x80\xA8", u"a\u2028");
    row("paragraph separator", "a\xE2\x80\xA9", u"a\u2029");
    // A mark at the very start and one after a break: neither may be taken for a sign of the
    // encoding and dropped, on the way out or back.
    row("byte order marks", "\xEF\xBB\xBF\r\n\xEF\xBB\xBF", u"\uFEFF\n\uFEFF");
    row("a C1 control", "\xC2\x85", u"\u0085");
  }
  void charactersCrossTheClipboardAsThemselves() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, copied);
    area->SetText(bytes.toStdString());
    QTest::keyClick(area, Qt::Key_A, kCtrl);
    QTest::keyClick(area, Qt::Key_C, kCtrl);
    QCOMPARE(QApplication::clipboard()->text(), copied);
    area->SetText("");
    QTest::keyClick(area, Qt::Key_V, kCtrl);
    // Compared as hex, so that a failure shows the bytes, where these characters themselves would
    // show as nothing.
    QCOMPARE(QByteArray::fromStdString(area->Text()).toHex(' '), bytes.toHex(' '));
  }

  // The primary selection holds what is selected, and once the selection collapses (by a key,
  // a click, an edit, a new text) the last selection, as it was: a middle click pastes it.
  void primarySelectionFollowsTheSelection_data() {
    QTest::addColumn<std::string>("start");
    QTest::addColumn<Offset>("anchor");
    QTest::addColumn<Offset>("caret");
    QTest::addColumn<std::vector<Step>>("steps");
    // Empty means that no new text is set; the test then goes straight to the paste.
    QTest::addColumn<std::string>("newText");
    QTest::addColumn<QString>("primary");
    QTest::addColumn<std::string>("expected");
    // In bytes: "one" 0 to 3, "two" 4 to 7, the break to 9, then "é" to 11, "t" to 12 and "é" to
    // 14.
    const std::string text = "one two\r\n\xC3\xA9t\xC3\xA9";
    auto row = [&](const char* name, Offset anchor, Offset caret, std::vector<Step> steps,
                   std::string newText, const char* primary, std::string expected) {
      QTest::newRow(name) << text << anchor << caret << steps << newText
                          << QString::fromUtf8(primary) << expected;
    };
    // The middle click pastes at the end of the first line.
    row("a selection", 0, 3, {}, {}, "one", "one twoone\r\n\xC3\xA9t\xC3\xA9");
    // Handed out with LF for the break, as the clipboard has it, and pasted with CR LF again.
    row("across a line break", 4, 12, {}, {}, "two\n\xC3\xA9t",
        "one twotwo\r\n\xC3\xA9t\r\n\xC3\xA9t\xC3\xA9");
    row("after an arrow key", 0, 3, {Key(Qt::Key_Right)}, {}, "one",
        "one twoone\r\n\xC3\xA9t\xC3\xA9");
    row("after a click", 0, 3, {Press(0, "one tw"), Release(0, "one tw")}, {}, "one",
        "one twoone\r\n\xC3\xA9t\xC3\xA9");
    // The selection grew to "o" and shrank to nothing at the anchor. What counts is the last one
    // that held something.
    row("after shift+left back to the anchor", 0, 0,
        {Key(Qt::Key_Right, kShift), Key(Qt::Key_Left, kShift)}, {}, "o",
        "one twoo\r\n\xC3\xA9t\xC3\xA9");
    row("after typing over it", 4, 7, {Type("X")}, {}, "two", "one Xtwo\r\n\xC3\xA9t\xC3\xA9");
    row("after deleting it", 0, 4, {Key(Qt::Key_Delete)}, {}, "one ",
        "twoone \r\n\xC3\xA9t\xC3\xA9");
    // The undo brings "one" back with the caret after it, and Shift+Home selects it. The redo puts
    // "X" there again, and the selection it removed is still handed out.
    row("after a redo", 0, 3,
        {Type("X"), Key(Qt::Key_Z, kCtrl), Key(Qt::Key_Home, kShift),
         Key(Qt::Key_Z, kCtrl | kShift)},
        {}, "one", "X twoone\r\n\xC3\xA9t\xC3\xA9");
    // The text goes from "one two" to "zzone to", so the old offsets now cover other bytes and the
    // "w" is gone altogether. What is handed out must still be "two" as it was selected.
    row("after edits around and inside where it was", 4, 7,
        {Key(Qt::Key_Home), Type("zz"), Key(Qt::Key_End), Key(Qt::Key_Left),
         Key(Qt::Key_Backspace)},
        {}, "two", "zzone totwo\r\n\xC3\xA9t\xC3\xA9");
    row("a new selection replaces it", 0, 3, {Key(Qt::Key_Right), Key(Qt::Key_Right, kShift)}, {},
        " ", "one two \r\n\xC3\xA9t\xC3\xA9");
    row("after a new text", 0, 7, {}, "ab\r\ncd", "one two", "abone two\r\ncd");
  }
  void primarySelectionFollowsTheSelection() {
    QFETCH(std::string, start);
    QFETCH(Offset, anchor);
    QFETCH(Offset, caret);
    QFETCH(std::vector<Step>, steps);
    QFETCH(std::string, newText);
    QFETCH(QString, primary);
    QFETCH(std::string, expected);
    QClipboard* clipboard = QApplication::clipboard();
    // Only some window systems have a primary selection; elsewhere there is nothing to look at.
    if (!clipboard->supportsSelection()) QSKIP("this platform has no primary selection");
    area->SetText(start);
    area->SetSelection(anchor, caret);
    for (const Step& step : steps) Send(area, step);
    if (!newText.empty()) area->SetText(newText);
    QCOMPARE(clipboard->text(QClipboard::Selection), primary);
    // A middle click at the end of the first line pastes it there.
    area->SetSelection(0, 0);
    QTest::keyClick(area, Qt::Key_End);
    const QRect end = area->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    // The caret's rectangle is in the widget's coordinates, and the viewport lies further in by
    // the frame, so the place is mapped before the click.
    const QPoint at = area->viewport()->mapFrom(area, end.center());
    QTest::mouseClick(area->viewport(), Qt::MiddleButton, {}, at);
    QCOMPARE(area->Text(), expected);
  }

  void droppedTextTakesTheTextsForm() {
    area->SetText("ab");
    QMimeData data;
    data.setText(QString("1\n2") + QChar(0xDFFF));
    const QPointF at(XAfter("a"), kMargin + LineHeight() / 2);
    // Qt sends a drop only where the enter was accepted, so the test goes the same way and checks
    // the answer.
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &drop);
    // The drop between "a" and "b" goes through the same change of form as a paste: LF becomes CR
    // LF and the lone surrogate "?".
    QCOMPARE(area->Text(), std::string("a1\r\n2?b"));
    QCOMPARE(changes, 2);
    // Read-only takes no drop.
    area->SetReadOnly(true);
    QDropEvent refused(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(area->viewport(), &refused);
    QCOMPARE(area->Text(), std::string("a1\r\n2?b"));
  }

  // A press in the selection and a move past the drag distance drag the selection: dropped in
  // the text it moves there (Ctrl: a copy), exactly and as one undo step; taken by another
  // program with a move it goes from here. `outcome` is what another program does with it
  // when it is not dropped here; NoAction: the press is a click.
  void draggingSelectedText_data() {
    QTest::addColumn<Offset>("anchor");
    QTest::addColumn<Offset>("caret");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("press");
    // Where on the first line the text is dropped, as the characters before that place. Null means
    // that it is not dropped here at all.
    QTest::addColumn<QString>("drop");
    QTest::addColumn<bool>("ctrl");
    // Qt::ActionMask is no action that a drag ends with; here it marks the row that lets the
    // button go without a drag.
    QTest::addColumn<Qt::DropAction>("outcome");
    QTest::addColumn<std::string>("expected");
    QTest::addColumn<Offset>("expectedAnchor");
    QTest::addColumn<Offset>("expectedCaret");
    QTest::addColumn<int>("expectedChanges");
    QTest::addColumn<QString>("dragged");
    // Null and not just empty: the runner below asks isNull, while the "" of a row is a real drop
    // at the line's start.
    const QString none;
    const QString mark = QString(QChar(QChar::ReplacementCharacter));
    // The text is "one two three" and a byte that is no character.
    QTest::newRow("moved forward")
        << Offset(0) << Offset(4) << false << "o"
        << "one two " << false << Qt::IgnoreAction << std::string("two one three\xFF") << Offset(8)
        << Offset(8) << 1 << "one ";
    // The other side is offered U+FFFD for the last byte, but the move inside the text goes by
    // bytes: \xFF arrives as itself. Six bytes put at 0 leave the caret at 6.
    QTest::newRow("moved back with its bytes")
        << Offset(8) << Offset(14) << false << "one two th"
        << "" << false << Qt::IgnoreAction << std::string("three\xFFone two ") << Offset(6)
        << Offset(6) << 1 << "three" + mark;
    // Three bytes put in at 13, before the byte that is no character, leave the caret at 16 and
    // the first "one" in its place.
    QTest::newRow("copied with ctrl")
        << Offset(0) << Offset(3) << false << "on"
        << "one two three" << true << Qt::IgnoreAction << std::string("one two threeone\xFF")
        << Offset(16) << Offset(16) << 1 << "one";
    // The place of the drop, 5, is inside the range dragged, 0 to 7, so there is nowhere to move
    // it: no change is told and the selection stays.
    QTest::newRow("dropped onto itself")
        << Offset(0) << Offset(7) << false << "on"
        << "one t" << false << Qt::IgnoreAction << std::string("one two three\xFF") << Offset(0)
        << Offset(7) << 0 << "one two";
    // The other program took the text with a move, so the text area has to remove its own "two ";
    // after a copy, in the next row, it must not.
    QTest::newRow("moved into another program")
        << Offset(4) << Offset(8) << false << "one tw" << none << false << Qt::MoveAction
        << std::string("one three\xFF") << Offset(4) << Offset(4) << 1 << "two ";
    QTest::newRow("copied into another program")
        << Offset(4) << Offset(8) << false << "one tw" << none << false << Qt::CopyAction
        << std::string("one two three\xFF") << Offset(4) << Offset(8) << 0 << "two ";
    // The selection was made backwards, from 8 to 4. The same range is selected afterwards, but
    // with the anchor at its lower end.
    QTest::newRow("cancelled") << Offset(8) << Offset(4) << false << "one tw" << none << false
                               << Qt::IgnoreAction << std::string("one two three\xFF") << Offset(4)
                               << Offset(8) << 0 << "two ";
    QTest::newRow("read-only: copied out only")
        << Offset(0) << Offset(3) << true << "o"
        << "one two three" << false << Qt::IgnoreAction << std::string("one two three\xFF")
        << Offset(0) << Offset(3) << 0 << "one";
    // A press in a selection cannot drop it at once, as it may begin a drag. Let go without a move
    // it is a click, and the caret goes to 5.
    QTest::newRow("a click in the selection")
        << Offset(0) << Offset(7) << false << "one t" << none << false << Qt::ActionMask
        << std::string("one two three\xFF") << Offset(5) << Offset(5) << 0 << QString();
  }
  void draggingSelectedText() {
    QFETCH(Offset, anchor);
    QFETCH(Offset, caret);
    QFETCH(bool, readOnly);
    QFETCH(QString, press);
    QFETCH(QString, drop);
    QFETCH(bool, ctrl);
    QFETCH(Qt::DropAction, outcome);
    QFETCH(std::string, expected);
    QFETCH(Offset, expectedAnchor);
    QFETCH(Offset, expectedCaret);
    QFETCH(int, expectedChanges);
    QFETCH(QString, dragged);
    const std::string start = "one two three\xFF";
    area->SetText(start);
    area->SetReadOnly(readOnly);
    area->SetSelection(anchor, caret);
    changes = 0;
    const Qt::KeyboardModifiers modifiers = ctrl ? kCtrl : Qt::NoModifier;
    int drags = 0;
    Qt::DropActions offered;
    QString text;
    // Stands in for the window system's drag, which would wait for a real mouse. It runs inside
    // the mouse move below and keeps this method's locals by reference, so it must not be called
    // after the method returns.
    area->SetDragRunner([&](QDrag& drag, Qt::DropActions actions) {
      ++drags;
      offered = actions;
      text = drag.mimeData()->text();
      if (drop.isNull()) return outcome;
      const QPointF at(XAfter(drop), kMargin + LineHeight() / 2);
      QWidget* view = area->viewport();
      QDragEnterEvent enter(at.toPoint(), actions, drag.mimeData(), Qt::LeftButton, modifiers);
      QApplication::sendEvent(view, &enter);
      // Read-only text refuses the enter, and the drag then ends with nothing taken, as a real one
      // would.
      if (!enter.isAccepted()) return Qt::IgnoreAction;
      QDragMoveEvent move(at.toPoint(), actions, drag.mimeData(), Qt::LeftButton, modifiers);
      QApplication::sendEvent(view, &move);
      QDropEvent dropped(at, actions, drag.mimeData(), Qt::LeftButton, modifiers);
      // As the window system proposes during the drag: a move, unless Ctrl makes it a copy.
      dropped.setDropAction(ctrl ? Qt::CopyAction : Qt::MoveAction);
      QApplication::sendEvent(view, &dropped);
      // This is the answer that the drag's own side gets. For a move within the text it is a move
      // as well, and the rows still expect one change: the text must not be removed a second time
      // for it.
      return dropped.isAccepted() ? dropped.dropAction() : Qt::IgnoreAction;
    });
    const QPointF from(XAfter(press), kMargin + LineHeight() / 2);
    SendMouse(area->viewport(), QEvent::MouseButtonPress, from, Qt::LeftButton);
    if (outcome == Qt::ActionMask) {
      SendMouse(area->viewport(), QEvent::MouseButtonRelease, from, Qt::NoButton);
    } else {
      // Just short of the drag distance nothing happens yet.
      const int distance = QApplication::startDragDistance();
      // One pixel less than the distance, straight down; the next move goes the full distance to
      // the right.
      SendMouse(area->viewport(), QEvent::MouseMove, from + QPointF(0, distance - 1),
                Qt::LeftButton);
      QCOMPARE(drags, 0);
      SendMouse(area->viewport(), QEvent::MouseMove, from + QPointF(distance, 0), Qt::LeftButton);
    }
    QCOMPARE(drags, outcome == Qt::ActionMask ? 0 : 1);
    QCOMPARE(text, dragged);
    // A move would take the text away from here, so read-only text offers a copy only.
    if (drags > 0) QCOMPARE(offered, readOnly ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction);
    QCOMPARE(area->Text(), expected);
    QCOMPARE(area->Anchor(), expectedAnchor);
    QCOMPARE(area->Caret(), expectedCaret);
    QCOMPARE(changes, expectedChanges);
    // Whatever the drag changed undoes in one step.
    area->SetReadOnly(false);
    // Read-only was lifted so that the undo can act. In the rows without a change there is nothing
    // to undo, because SetText started a fresh history, and the text is `start` already.
    QTest::keyClick(area, Qt::Key_Z, kCtrl);
    QCOMPARE(area->Text(), start);
  }

  void inputMethodsComposeAndCommit() {
    area->SetText("abc");
    area->SetSelection(1, 1);
    changes = 0;
    // Input methods count in UTF-16 units within the text they are given, and the text area in
    // bytes; the two agree here only because "abc" is ASCII.
    QCOMPARE(area->inputMethodQuery(Qt::ImSurroundingText).toString(), QString("abc"));
    QCOMPARE(area->inputMethodQuery(Qt::ImCursorPosition).toInt(), 1);
    const QRect before = area->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY(!before.isEmpty());
    // Composing changes nothing in the text; the commit goes in at the caret.
    QInputMethodEvent compose(QString::fromUtf8("\xC3\xA9"), {});
    QApplication::sendEvent(area, &compose);
    QCOMPARE(area->Text(), std::string("abc"));
    QCOMPARE(changes, 0);
    // With a commit string and no composition text, the event both ends the composition and puts
    // in its result.
    QInputMethodEvent commit;
    commit.setCommitString(QString::fromUtf8("\xC3\xA9"));
    QApplication::sendEvent(area, &commit);
    QCOMPARE(area->Text(), std::string("a\xC3\xA9"
                                       "bc"));
    QCOMPARE(area->Caret(), Offset(3));
    QCOMPARE(changes, 1);
    // After "a" and "é" the input method counts 2, while the caret above is at byte 3.
    QCOMPARE(area->inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
    QVERIFY(area->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() > before.left());
    // A commit may replace what lies before the caret.
    QInputMethodEvent replace;
    // The start and length count characters from the caret: two back from byte 3 takes "a" and the
    // two-byte "é", so three bytes go for one "X".
    replace.setCommitString("X", -2, 2);
    QApplication::sendEvent(area, &replace);
    QCOMPARE(area->Text(), std::string("Xbc"));
    area->SetSelection(0, 2);
    QCOMPARE(area->inputMethodQuery(Qt::ImCurrentSelection).toString(), QString("Xb"));
    QCOMPARE(area->inputMethodQuery(Qt::ImAnchorPosition).toInt(), 0);
  }

  // A composition is laid out in the line at the caret, the text after it moving aside: the
  // line shows as if it were typed, and the caret is where the input method puts it.
  void inputMethodCompositionTakesItsPlaceInTheLine() {
    other->setFocus();  // no caret in the pictures
    area->SetText("aXYZbc\r\nxyz");
    // The picture to match: the same letters as plain text, in the same window and font, taken
    // before the composition is begun.
    const QImage typed = area->viewport()->grab().toImage();
    area->SetText("abc\r\nxyz");
    area->SetSelection(1, 1);
    changes = 0;
    const QRect before = area->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const int bLeft = area->CharacterBox(1).left();
    // Plain, with the caret after "XY".
    QList<QInputMethodEvent::Attribute> attributes{
        {QInputMethodEvent::TextFormat, 0, 3, QTextCharFormat()},
        {QInputMethodEvent::Cursor, 2, 1, {}}};
    QInputMethodEvent compose("XYZ", attributes);
    QApplication::sendEvent(area, &compose);
    // The plain format asked for in the attributes is what makes this possible; an underline, as
    // compositions often have, would make the pictures differ.
    QCOMPARE(area->viewport()->grab().toImage(), typed);
    const QFontMetrics metrics(area->font());
    // One pixel either way is allowed, as the metrics give whole pixels and the layout need not.
    QVERIFY(std::abs(area->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() -
                     (before.left() + metrics.horizontalAdvance("XY"))) <= 1);
    QVERIFY(std::abs(area->CharacterBox(1).left() - (bLeft + metrics.horizontalAdvance("XYZ"))) <=
            1);
    QCOMPARE(area->Text(), std::string("abc\r\nxyz"));
    // The composition has no bytes in the text, so the caret stays at 1, although it is drawn
    // after "XY".
    QCOMPARE(area->Caret(), Offset(1));
    QCOMPARE(changes, 0);
    // A click on "c", where it now shows, commits the composition where it shows and lands
    // before "c".
    const QRect c = area->CharacterBox(2);
    // The box was asked for while the composition is shown, so it lies where "c" has moved to. One
    // pixel in from its left edge is nearer to the place before it than to the one after.
    QTest::mouseClick(area->viewport(), Qt::LeftButton, {}, QPoint(c.left() + 1, c.center().y()));
    QCOMPARE(area->Text(), std::string("aXYZbc\r\nxyz"));
    // The committed "XYZ" is now part of the text, so the place before "c" is 5 where it was 2.
    QCOMPARE(area->Caret(), Offset(5));
    QCOMPARE(changes, 1);
    // Without a composition the line is laid out as typed.
    other->setFocus();
    QVERIFY(std::abs(area->CharacterBox(5).left() - XAfter("aXYZb")) <= 1);
    // Marks after it move aside with their boxes.
    area->SetText(
        "aXYZ\x01\xFF"
        "b");
    const QImage typedMarks = area->viewport()->grab().toImage();
    area->SetText(
        "a\x01\xFF"
        "b");
    area->SetSelection(1, 1);
    QApplication::sendEvent(area, &compose);
    QCOMPARE(area->viewport()->grab().toImage(), typedMarks);
  }

  void accessibilityReadsAndEditsByCharacters() {
    AccessibilityRecorder& events =
        AccessibilityRecorder::Into(*area, AccessibilityRecorder::Kinds::kAll);

    // "a", an invalid byte, CR LF, a four-byte character, "b": a, U+FFFD, LF, a pair, b.
    area->SetText(
        "a\xFF\r\n\xF0\x9F\x91\x8D"
        "b");
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(area);
    QVERIFY(accessible != nullptr);
    QVERIFY(accessible->state().multiLine);
    QVERIFY(accessible->state().editable);
    QAccessibleTextInterface* text = accessible->textInterface();
    QVERIFY(text != nullptr);
    // In UTF-16 units, as Qt's accessibility counts: "a" is 0, U+FFFD 1, LF 2, the pair 3 and 4,
    // "b" 5. The nine bytes of the text are thus six characters.
    QCOMPARE(text->characterCount(), 6);
    QCOMPARE(text->text(0, 6), QString::fromUtf8("a\xEF\xBF\xBD\n\xF0\x9F\x91\x8D"
                                                 "b"));
    QCOMPARE(text->text(2, 3), QString("\n"));
    int start = 0;
    int end = 0;
    // Offset 4 is the second half of the pair; the line around it still comes whole, from 3 to 6.
    QCOMPARE(text->textAtOffset(4, QAccessible::LineBoundary, &start, &end),
             QString::fromUtf8("\xF0\x9F\x91\x8D"
                               "b"));
    QCOMPARE(start, 3);
    QCOMPARE(end, 6);
    // The line before comes with its break, which is one character here, so it ends at 3.
    QCOMPARE(text->textBeforeOffset(4, QAccessible::LineBoundary, &start, &end),
             QString::fromUtf8("a\xEF\xBF\xBD\n"));
    QCOMPARE(start, 0);
    QCOMPARE(end, 3);
    QCOMPARE(text->textAfterOffset(0, QAccessible::CharBoundary, &start, &end),
             QString::fromUtf8("\xEF\xBF\xBD"));
    QCOMPARE(start, 1);
    QCOMPARE(end, 2);
    // Both halves of the pair are one character for the reader: it starts at 3 and ends at 5.
    QCOMPARE(text->textAtOffset(3, QAccessible::CharBoundary, &start, &end),
             QString::fromUtf8("\xF0\x9F\x91\x8D"));
    QCOMPARE(end, 5);
    // Setting the text was told as well; only what follows is looked at.
    events.log.clear();
    text->setCursorPosition(5);
    // Character 5 is "b", which comes after 1 + 1 + 2 + 4 = 8 bytes.
    QCOMPARE(area->Caret(), Offset(8));
    text->setSelection(0, 1, 3);
    // Characters 1 to 3 are the invalid byte and the break, bytes 1 to 4.
    QCOMPARE(area->Anchor(), Offset(1));
    QCOMPARE(area->Caret(), Offset(4));
    QCOMPARE(text->selectionCount(), 1);
    QCOMPARE(events.log, (QStringList{"caret 5", "selection 1 3", "caret 3"}));
    // Edits tell what went and what came, in characters.
    events.log.clear();
    // Characters 1 to 3 go for "xy". The log below shows the way: the range is selected, the old
    // text is told as removed and the new as inserted, and the caret ends after it.
    accessible->editableTextInterface()->replaceText(1, 3, "xy");
    QCOMPARE(area->Text(), std::string("axy\xF0\x9F\x91\x8D"
                                       "b"));
    QCOMPARE(events.log, (QStringList{"selection 1 3", "caret 3",
                                      "remove 1 " + QString::fromUtf8("\xEF\xBF\xBD") + "\n",
                                      "insert 1 xy", "selection 3 3", "caret 3"}));
    // Two characters went and two came, so the count is again six.
    QCOMPARE(text->characterCount(), 6);
    QVERIFY(!text->characterRect(1).isEmpty());
    // A place on screen is asked for, so the viewport's point is mapped to the screen first. One
    // pixel past the "a" is on character 1.
    QCOMPARE(
        text->offsetAtPoint(area->viewport()->mapToGlobal(QPoint(XAfter("a") + 1, kMargin + 2))),
        1);
  }

  void contextMenuEnablesWhatCanAct_data() {
    QTest::addColumn<std::string>("text");
    QTest::addColumn<bool>("select");
    QTest::addColumn<bool>("edit");
    QTest::addColumn<bool>("undoIt");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("clipboard");
    // The names of the entries that can be chosen, in the menu's order and with the & of their
    // shortcut letters.
    QTest::addColumn<QStringList>("enabled");
    QTest::newRow("empty") << std::string() << false << false << false << false << QString()
                           << QStringList{};
    QTest::newRow("clipboard has text") << std::string() << false << false << false << false
                                        << QString("x") << QStringList{"&Paste"};
    QTest::newRow("text, caret only") << std::string("ab") << false << false << false << false
                                      << QString() << QStringList{"Select All"};
    // Paste is off although there is a selection to replace, because the clipboard is empty.
    QTest::newRow("a selection") << std::string("ab") << true << false << false << false
                                 << QString()
                                 << QStringList{"Cu&t", "&Copy", "Delete", "Select All"};
    QTest::newRow("after an edit") << std::string("ab") << false << true << false << false
                                   << QString() << QStringList{"&Undo", "Select All"};
    QTest::newRow("after an undo") << std::string("ab") << false << true << true << false
                                   << QString() << QStringList{"&Redo", "Select All"};
    // Neither the history nor the text on the clipboard counts in read-only text: only what leaves
    // the text as it is stays enabled.
    QTest::newRow("read-only with a selection and history")
        << std::string("ab") << true << true << false << true << QString("x")
        << QStringList{"&Copy", "Select All"};
  }
  void contextMenuEnablesWhatCanAct() {
    QFETCH(std::string, text);
    QFETCH(bool, select);
    QFETCH(bool, edit);
    QFETCH(bool, undoIt);
    QFETCH(bool, readOnly);
    QFETCH(QString, clipboard);
    QFETCH(QStringList, enabled);
    // Set in each row, also to an empty text, as the clipboard outlives the window and what
    // another row left there would enable Paste.
    QApplication::clipboard()->setText(clipboard);
    area->SetText(text);
    area->SetSelection(1, 1);
    // The order matters: the key is typed while nothing is selected, or it would replace the
    // selection, and read-only comes last, or the key would do nothing.
    if (edit) QTest::keyClick(area, Qt::Key_X);
    if (undoIt) QTest::keyClick(area, Qt::Key_Z, kCtrl);
    if (select) area->SetSelection(0, 1);
    area->SetReadOnly(readOnly);
    // The caller owns the menu. Its entries are looked at without showing it, so nothing waits for
    // a choice.
    std::unique_ptr<QMenu> menu(area->CreateContextMenu());
    QStringList names;
    QStringList on;
    for (QAction* action : menu->actions()) {
      if (action->isSeparator()) continue;
      // The name, then the key where the desktop shows keys in menus.
      const QString name = action->text().section(u'\t', 0, 0);
      names << name;
      if (action->isEnabled()) on << name;
      if (name == "&Undo") {
        // Menu texts carry the key after a tab character. Whether it shows is up to the desktop,
        // so both forms are allowed for, each by the hint that rules it.
        const QString key = u'\t' + QKeySequence(QKeySequence::Undo).toString();
        const bool shown = QGuiApplication::styleHints()->showShortcutsInContextMenus();
        QCOMPARE(action->text(), shown ? name + key : name);
      }
    }
    // All seven entries are there in each state, in this order; what cannot act is turned off and
    // not left out.
    QCOMPARE(names,
             (QStringList{"&Undo", "&Redo", "Cu&t", "&Copy", "&Paste", "Delete", "Select All"}));
    QCOMPARE(on, enabled);
  }

  void contextMenuActs() {
    area->SetText("abc");
    std::unique_ptr<QMenu> menu(area->CreateContextMenu());
    // The last entry is Select All, as the test before this one has it.
    menu->actions().back()->trigger();
    QCOMPARE(area->Anchor(), Offset(0));
    QCOMPARE(area->Caret(), Offset(3));
    // A second menu is made because the entries are turned on or off when the menu is made, and
    // the first one dates from before there was a selection: its Delete is off.
    std::unique_ptr<QMenu> second(area->CreateContextMenu());
    for (QAction* action : second->actions()) {
      if (action->text() == "Delete") action->trigger();
    }
    QCOMPARE(area->Text(), std::string());
    // The text set and the deletion; Select All changed nothing in the text.
    QCOMPARE(changes, 2);
  }

  // "zz" on the clipboard serves both checks: it must not get into the text, and a cut that is
  // refused must not put "ab" in its place.
  void readOnlyCopiesButTakesNoPasteOrCut() {
    QClipboard* clipboard = QApplication::clipboard();
    area->SetText("abc");
    area->SetReadOnly(true);
    area->SetSelection(0, 2);
    clipboard->setText("zz");
    QTest::keyClick(area, Qt::Key_V, kCtrl);
    QTest::keyClick(area, Qt::Key_X, kCtrl);
    QCOMPARE(area->Text(), std::string("abc"));
    QCOMPARE(clipboard->text(), QString("zz"));
    QTest::keyClick(area, Qt::Key_C, kCtrl);
    QCOMPARE(clipboard->text(), QString("ab"));
    QCOMPARE(changes, 1);
  }
};

// The .moc file is included below because the class with Q_OBJECT is defined in this .cpp file and
// not in a header, so its generated code has to be compiled along with it.
TARNWICK_WIDGET_TEST_MAIN(TextAreaTest)
#include "TextAreaTest.moc"
