// The text area driven as a user would, through the toolkit's own events on the offscreen
// platform: the input is a list of actions (typing of every script, keys with modifiers, the
// clipboard, undo and redo, input methods, clicks, drags, the wheel, drops, resizes, word
// wrap, font sizes, a screen reader's moves and edits, new texts with invalid bytes and long
// lines). After every action the bytes are checked against a model, and what the widget
// keeps besides them against a fresh computation; the accessibility events, applied to a copy
// of the accessible text as a screen reader keeps one, must give the text as it now reads, and
// the characters, words and lines a screen reader reads by must hold the offsets asked for.
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QMimeData>
#include <QTest>
#include <QWheelEvent>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "InputText.h"
#include "LineLayoutCache.h"
#include "LineText.h"
#include "TextArea.h"
#include "textpos/CharacterIndex.h"
#include "textpos/TextLines.h"

using textbuf::Offset;
using ui::qt::TextArea;

namespace {

constexpr Offset kChunk = textpos::CharacterIndex::kChunkBytes;
// A text that is counted afresh only after an edit, where the counts change.
constexpr Offset kLongText = 16384;

// Ends the run with what went wrong; libFuzzer keeps the input that did it.
[[noreturn]] void Fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "text area check failed: %s %s\n", what, detail.c_str());
  std::fflush(stderr);
  std::abort();
}

void Expect(bool holds, const char* what, const std::string& detail = {}) {
  if (!holds) Fail(what, detail);
}

// The input read as small numbers; zeros once it is used up.
class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
  unsigned Byte() { return at_ < size_ ? data_[at_++] : 0; }
  unsigned Below(unsigned n) { return Byte() % n; }
  std::string Bytes(std::size_t count) {
    count = std::min(count, size_ - std::min(at_, size_));
    std::string out(reinterpret_cast<const char*>(data_ + at_), count);
    at_ += count;
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Text a user types or pastes: every script, marks, breaks, a lone surrogate.
const char16_t* const kPieces[] = {
    u"a",      u"Z9",   u" ",          u"word ",   u"\t",     u"\r",     u"\n",     u"\r\n",
    u"é",      u"€",    u"\U0001F44D", u"e\u0301", u"\uFEFF", u"\u2028", u"\u2029", u"\x0000",
    u"\x0085", u"שלום", u"مرحبا",      u"日本語",  u"\xDC00", u"\uFFFE", u"\u200D", u"ff\u00ADi"};

QString Piece(Reader& in) {
  QString text;
  const unsigned count = 1 + in.Below(3);
  for (unsigned i = 0; i < count; ++i) {
    const char16_t* piece = kPieces[in.Below(unsigned(std::size(kPieces)))];
    // Unit by unit: a conversion would drop a U+FEFF as a byte order mark. U+0000 is one
    // unit of its own.
    text += piece[0] == 0 ? QString(QChar(0)) : QStringView(piece).toString();
  }
  return text;
}

// Backspace, Delete and the arrows twice: they are where edits join characters.
const Qt::Key kKeys[] = {Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Left,   Qt::Key_Right,
                         Qt::Key_Left,      Qt::Key_Right,  Qt::Key_Up,     Qt::Key_Down,
                         Qt::Key_Home,      Qt::Key_End,    Qt::Key_PageUp, Qt::Key_PageDown,
                         Qt::Key_Backspace, Qt::Key_Delete, Qt::Key_Return, Qt::Key_Tab,
                         Qt::Key_A,         Qt::Key_C,      Qt::Key_X,      Qt::Key_V,
                         Qt::Key_Z,         Qt::Key_Y,      Qt::Key_Insert, Qt::Key_Escape};
const Qt::KeyboardModifiers kModifiers[] = {Qt::NoModifier, Qt::ShiftModifier, Qt::ControlModifier,
                                            Qt::ControlModifier | Qt::ShiftModifier,
                                            Qt::AltModifier};

// Keeps a copy of the accessible text up to date from the events alone, as a screen reader
// does, and the caret and selection they told; a removal must name the text that was there.
class Listener : public ui::qt::AccessibilitySink {
 public:
  QString text;
  int caret = -1;  // the last caret told; -1 when none was told since it was last reset
  int selectionStart = -1;
  int selectionEnd = -1;

  bool Listening() const override { return true; }
  void Send(QAccessibleEvent& event) override {
    switch (event.type()) {
      case QAccessible::TextInserted: {
        auto& e = static_cast<QAccessibleTextInsertEvent&>(event);
        Replace(e.changePosition(), {}, e.textInserted());
        break;
      }
      case QAccessible::TextRemoved: {
        auto& e = static_cast<QAccessibleTextRemoveEvent&>(event);
        Replace(e.changePosition(), e.textRemoved(), {});
        break;
      }
      case QAccessible::TextUpdated: {
        auto& e = static_cast<QAccessibleTextUpdateEvent&>(event);
        Replace(e.changePosition(), e.textRemoved(), e.textInserted());
        break;
      }
      case QAccessible::TextSelectionChanged: {
        auto& e = static_cast<QAccessibleTextSelectionEvent&>(event);
        selectionStart = e.selectionStart();
        selectionEnd = e.selectionEnd();
        caret = e.cursorPosition();
        break;
      }
      case QAccessible::TextCaretMoved:
        caret = static_cast<QAccessibleTextCursorEvent&>(event).cursorPosition();
        break;
      default:
        break;
    }
  }

 private:
  void Replace(int at, const QString& removed, const QString& inserted) {
    Expect(at >= 0 && at + removed.size() <= text.size(), "accessible event position",
           std::to_string(at) + " " + std::to_string(removed.size()) + " of " +
               std::to_string(text.size()));
    Expect(QStringView(text).mid(at, removed.size()) == removed, "accessible removed text",
           "at " + std::to_string(at) + ": " + removed.toStdString() + " told, " +
               text.mid(at, removed.size()).toStdString() + " there");
    text.replace(at, removed.size(), inserted);
  }
};

class Driver {
 public:
  Driver() {
    window_ = std::make_unique<QWidget>();
    area_ = new TextArea(window_.get());
    area_->resize(320, 200);
    area_->SetWantTabs(true);
    window_->resize(320, 200);
    window_->show();
    area_->setFocus();
    QObject::connect(area_, &TextArea::changed, area_, [this] { ++changes_; });
    area_->SetFailureReport([](const std::exception& failure) { Fail("failure", failure.what()); });
    auto listener = std::make_unique<Listener>();
    listener_ = listener.get();
    area_->SetAccessibilitySink(std::move(listener));
  }

  void Run(Reader& in) {
    NewText(in);
    // Fewer actions on a long text: each edit there lays out a block again, and so does each
    // step of the history.
    const int actions = area_->Size() > 4096 ? 16 : 64;
    for (int action = 0; action < actions && !in.Done(); ++action) {
      const Offset size = area_->Size();
      Act(in);
      // A long text is counted afresh only after an edit: it is where the counts change.
      Check(size < kLongText || area_->Size() != size || edited_);
    }
    // Undone to the start, the first text; redone to the end, the last.
    const std::string last = model_;
    listener_->caret = listener_->selectionStart = listener_->selectionEnd = -1;
    int undone = 0;
    for (; area_->Buffer().CanUndo(); ++undone) area_->Undo();
    Expect(area_->Text() == first_, "undo to the start");
    for (; undone > 0; --undone) area_->Redo();
    Expect(area_->Text() == last, "redo to the end");
    model_ = last;
    Check(true);
  }

  std::size_t actions = 0;

 private:
  void NewText(Reader& in) {
    // Half of the bytes are drawn from those that lines and characters are made of, so that
    // edits often join or split them: lone CR and LF, lead and continuation bytes, a letter.
    static const char kMade[] = {'\r',   '\n',   'a',    ' ',    '\xC3', '\x9F', '\xF0',
                                 '\x91', '\x8D', '\xEF', '\xBB', '\xBF', '(',    '\0'};
    std::string text = in.Bytes(in.Below(32));
    for (char& c : text)
      if (static_cast<unsigned char>(c) < 128)
        c = kMade[static_cast<unsigned char>(c) % sizeof kMade];
    // A text that reaches past a chunk of the character index or a cut of a long line.
    switch (in.Below(16)) {
      case 1:
        text = std::string(std::size_t(textpos::kBlockBytes) - 8 + in.Below(16), 'a') + text;
        break;
      case 2:
        text = std::string(std::size_t(kChunk) - 8 + in.Below(16), 'b') + text;
        break;
      case 3:
        // A long character's bytes, and more continuation bytes than it takes, across the
        // bound of a chunk or a cut: where the two are placed depends on them.
        text =
            std::string(std::size_t(in.Below(2) ? kChunk : textpos::kBlockBytes) - 1 - in.Below(4),
                        'c') +
            "\xF0\x9F\x91\x8D\x8D" + text;
        break;
      default:
        break;
    }
    area_->SetText(std::string(text));
    // A new text is told as all changed, without its texts: the copy starts afresh.
    listener_->text = ui::qt::PlainText(text, text::Utf8(), ui::qt::MarkText::kReplacement);
    model_ = std::move(text);
    first_ = model_;
    changes_ = 0;
  }

  QPoint PointIn(Reader& in) const {
    const QRect r = area_->viewport()->rect();
    return QPoint(int(in.Below(unsigned(r.width() + 20))) - 10,
                  int(in.Below(unsigned(r.height() + 20))) - 10);
  }

  // A position anywhere, or near where the derived data is cut into parts: the cuts of a
  // long line and the chunks of the character index.
  Offset Near(Reader& in) const {
    const Offset size = area_->Size();
    if (in.Below(2)) return Offset(in.Byte() * 256 + in.Byte()) % (size + 1);
    static const Offset kBounds[] = {textpos::kBlockBytes, 2 * textpos::kBlockBytes, kChunk,
                                     2 * kChunk};
    const Offset bound = kBounds[in.Below(unsigned(std::size(kBounds)))];
    return std::clamp<Offset>(bound + Offset(in.Below(16)) - 8, 0, size);
  }

  // The model's edit in place of the selection.
  void ReplaceSelection(const std::string& bytes) {
    const auto from = std::size_t(std::min(area_->Caret(), area_->Anchor()));
    const auto to = std::size_t(std::max(area_->Caret(), area_->Anchor()));
    model_.replace(from, to - from, bytes);
  }

  void Act(Reader& in) {
    ++actions;
    const std::string before = model_;
    edited_ = false;
    const bool selected = area_->HasSelection();
    changes_ = 0;
    listener_->caret = listener_->selectionStart = listener_->selectionEnd = -1;
    bool modelled = true;  // the model knows the new bytes
    // An edit of a run [from, to) of the old text somewhere, checked after it.
    bool someErase = false;
    const unsigned kind = in.Below(16);
    switch (kind) {
      case 0:
      case 1: {  // typing
        const QString text = Piece(in);
        ReplaceSelection(ui::qt::BytesFromInput(text, text::Utf8()));
        QTest::sendKeyEvent(QTest::Click, area_, Qt::Key_unknown, text, Qt::NoModifier);
        // Text typed goes in when it starts with a printable character (or a format
        // character, or half of a pair); a control goes to the key bindings instead.
        const QChar c = text.front();
        modelled = c.isPrint() || c.isSurrogate() || c.category() == QChar::Other_Format;
        break;
      }
      case 2:
      case 3:
      case 4: {  // a key
        const Qt::Key key = kKeys[in.Below(unsigned(std::size(kKeys)))];
        const Qt::KeyboardModifiers mods = kModifiers[in.Below(unsigned(std::size(kModifiers)))];
        if (mods & Qt::AltModifier) {
          modelled = false;
        } else if (key == Qt::Key_Backspace || key == Qt::Key_Delete) {
          if (selected && !(mods & Qt::ControlModifier))
            ReplaceSelection({});
          else
            someErase = true;
        } else if (mods == Qt::NoModifier && (key == Qt::Key_Return || key == Qt::Key_Tab)) {
          ReplaceSelection(key == Qt::Key_Return ? "\r\n" : "\t");
        } else {
          modelled = false;
        }
        QTest::keyClick(area_, key, mods);
        break;
      }
      case 5: {  // paste what the clipboard holds
        const QString text = Piece(in);
        QApplication::clipboard()->setText(text);
        ReplaceSelection(ui::qt::BytesFromInput(text, text::Utf8()));
        QTest::keyClick(area_, Qt::Key_V, Qt::ControlModifier);
        break;
      }
      case 6: {  // cut and copy: the clipboard gets the selection's text
        const std::string selection = area_->SelectedBytes();
        const bool cut = in.Below(2) == 0;
        if (selected) QApplication::clipboard()->clear();
        if (selected && cut) ReplaceSelection({});
        QTest::keyClick(area_, cut ? Qt::Key_X : Qt::Key_C, Qt::ControlModifier);
        if (selected) {
          Expect(QApplication::clipboard()->text() ==
                     ui::qt::PlainText(selection, text::Utf8(), ui::qt::MarkText::kItself),
                 "clipboard");
        }
        break;
      }
      case 7: {  // undo or redo: some earlier text
        QTest::keyClick(
            area_, Qt::Key_Z,
            in.Below(2) ? Qt::ControlModifier : Qt::ControlModifier | Qt::ShiftModifier);
        modelled = false;
        break;
      }
      case 8: {  // a click, a shifted click, a double click
        const QPoint at = PointIn(in);
        const unsigned how = in.Below(3);
        if (how == 2)
          QTest::mouseDClick(area_->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        else
          QTest::mouseClick(area_->viewport(), Qt::LeftButton,
                            how ? Qt::ShiftModifier : Qt::NoModifier, at);
        break;
      }
      case 9: {  // a drag that selects
        const QPoint from = PointIn(in);
        const QPoint to = PointIn(in);
        QTest::mousePress(area_->viewport(), Qt::LeftButton, Qt::NoModifier, from);
        QMouseEvent move(QEvent::MouseMove, to, area_->viewport()->mapToGlobal(to), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area_->viewport(), &move);
        QTest::mouseRelease(area_->viewport(), Qt::LeftButton, Qt::NoModifier, to);
        break;
      }
      case 10: {  // the wheel, coarse or fine
        const int delta = (int(in.Below(9)) - 4) * (in.Below(2) ? 120 : 15);
        QWheelEvent wheel(QPointF(10, 10), QPointF(area_->viewport()->mapToGlobal(QPoint(10, 10))),
                          QPoint(0, delta), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(area_->viewport(), &wheel);
        break;
      }
      case 11: {  // an input method: composing, then committing
        QInputMethodEvent compose(Piece(in), {});
        QApplication::sendEvent(area_, &compose);
        const QString text = in.Below(2) ? Piece(in) : QString();
        QInputMethodEvent commit;
        commit.setCommitString(text);
        if (!text.isEmpty()) ReplaceSelection(ui::qt::BytesFromInput(text, text::Utf8()));
        QApplication::sendEvent(area_, &commit);
        break;
      }
      case 12: {  // a drop: the text goes in at the point, unchanged elsewhere
        const QString text = Piece(in);
        QMimeData data;
        data.setText(text);
        const QPoint at = PointIn(in);
        QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area_->viewport(), &enter);
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(area_->viewport(), &drop);
        const std::string bytes = ui::qt::BytesFromInput(text, text::Utf8());
        const std::string now = area_->Text();
        // Where it went: after a common start and before a common end of the old text.
        bool found = false;
        if (now.size() == before.size() + bytes.size()) {
          std::size_t head = 0;
          while (head < before.size() && now[head] == before[head]) ++head;
          std::size_t tail = 0;
          while (tail < before.size() &&
                 now[now.size() - 1 - tail] == before[before.size() - 1 - tail])
            ++tail;
          for (std::size_t p = before.size() - tail; !found && p <= head; ++p)
            found = now.compare(p, bytes.size(), bytes) == 0;
        }
        Expect(found, "drop");
        model_ = now;
        break;
      }
      case 13: {  // the view: a new size, word wrap, font size
        const unsigned what = in.Below(3);
        if (what == 0) {
          window_->resize(40 + int(in.Below(400)), 20 + int(in.Below(300)));
          area_->resize(window_->size());
        } else if (what == 1) {
          area_->SetWordWrap(!area_->WordWrap());
        } else {
          QFont font = area_->font();
          font.setPixelSize(6 + int(in.Below(30)));
          area_->setFont(font);
        }
        break;
      }
      case 14: {  // a screen reader moves and edits by characters
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(area_);
        QAccessibleTextInterface* text = accessible->textInterface();
        QAccessibleEditableTextInterface* edit = accessible->editableTextInterface();
        const int count = text->characterCount();
        const int a = int(in.Below(unsigned(count + 2)));
        const int b = int(in.Below(unsigned(count + 2)));
        switch (in.Below(4)) {
          case 0:
            text->setCursorPosition(a);
            break;
          case 1:
            text->setSelection(0, a, b);
            break;
          case 2:
            edit->insertText(a, Piece(in));
            modelled = false;
            break;
          default:
            edit->deleteText(std::min(a, b), std::max(a, b));
            modelled = false;
            break;
        }
        break;
      }
      default: {  // a new text, or a selection set by the program
        if (in.Below(4) == 0) {
          NewText(in);
          return;
        }
        const Offset anchor = Near(in);
        area_->SetSelection(anchor, in.Below(2) ? anchor : Near(in));
        break;
      }
    }
    const std::string now = area_->Text();
    edited_ = now != before;
    if (someErase) {
      // Backspace or Delete took one run out of the old text, next to where the caret was.
      Expect(now.size() <= before.size(), "erase grew the text");
      std::size_t head = 0;
      while (head < now.size() && now[head] == before[head]) ++head;
      std::size_t tail = 0;
      while (tail < now.size() - head &&
             now[now.size() - 1 - tail] == before[before.size() - 1 - tail])
        ++tail;
      Expect(head + tail >= now.size(), "erase changed more than one run");
      model_ = now;
    } else if (!modelled) {
      model_ = now;
    }
    if (now != model_) {
      auto hex = [](const std::string& bytes) {
        std::string out;
        for (const char c : bytes.substr(0, 200)) out += QByteArray(1, c).toHex().toStdString();
        return out;
      };
      Fail("bytes", "after action " + std::to_string(kind) + ": " + hex(before) + " became " +
                        hex(now) + ", not " + hex(model_));
    }
    // A change is told once; none is told twice.
    Expect(now != before ? changes_ == 1 : changes_ <= 1, "changed told", std::to_string(changes_));
  }

  // What the widget keeps besides the bytes equals a fresh computation.
  void Check(bool counts) {
    fresh_.clear();
    const textbuf::TextBuffer& buffer = area_->Buffer();
    const text::CodePage& page = text::Utf8();
    Expect(buffer.Size() == Offset(model_.size()), "size");
    // The caret and the anchor are caret stops of the text as it is now.
    for (const Offset at : {area_->Caret(), area_->Anchor()})
      Expect(IsStop(at), "caret stop", std::to_string(at));
    // The character index.
    if (!counts) return CheckView();
    const QString all = ui::qt::PlainText(model_, page, ui::qt::MarkText::kReplacement);
    Expect(area_->Characters().Count() == all.size(), "character count",
           std::to_string(area_->Characters().Count()) + " " + std::to_string(all.size()));
    const Offset caret = area_->Caret();
    const auto characterOf = [&](Offset at) {
      return ui::qt::PlainText(std::string_view(model_).substr(0, std::size_t(at)), page,
                               ui::qt::MarkText::kReplacement)
          .size();
    };
    Expect(area_->Characters().CharacterOf(caret) == characterOf(caret), "character of the caret");
    // What the events told: the text as it reads now, and the caret and selection where they
    // are, when they were told.
    if (listener_->text != all) {
      const auto head =
          std::mismatch(all.begin(), all.end(), listener_->text.begin(), listener_->text.end());
      const auto at = head.first - all.begin();
      Fail("accessible events", "from " + std::to_string(at) + ": " + all.mid(at, 8).toStdString() +
                                    " reads, " + listener_->text.mid(at, 8).toStdString() +
                                    " told");
    }
    if (listener_->caret >= 0)
      Expect(listener_->caret == characterOf(caret), "caret told",
             std::to_string(listener_->caret) + " " + std::to_string(characterOf(caret)));
    // An empty selection is told where it went, and may move with the caret after that.
    const Offset from = std::min(caret, area_->Anchor());
    const Offset to = std::max(caret, area_->Anchor());
    if (listener_->selectionStart >= 0 &&
        (from != to || listener_->selectionStart != listener_->selectionEnd))
      Expect(listener_->selectionStart == characterOf(from) &&
                 listener_->selectionEnd == characterOf(to),
             "selection told");
    // The accessible text.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(area_);
    QAccessibleTextInterface* text = accessible->textInterface();
    Expect(text->characterCount() == all.size(), "accessible count");
    if (all.size() < 8192) Expect(text->text(0, int(all.size())) == all, "accessible text");
    CheckView();
  }

  // The character, word and line as shown at an offset hold it, and the items before and
  // after it are its neighbours. A few offsets each time, so that the runs stay quick: the
  // ends, those around the caret, and some spread over the text.
  void CheckBoundaries(QAccessibleTextInterface& text, int count, int caret) {
    std::vector<int> offsets = {0,         count - 1, caret - 1,    caret,
                                caret + 1, count / 3, count * 2 / 3};
    std::sort(offsets.begin(), offsets.end());
    offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());
    std::erase_if(offsets, [count](int offset) { return offset < 0 || offset >= count; });
    for (const auto type :
         {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::LineBoundary}) {
      for (const int offset : offsets) {
        const std::string where = std::to_string(int(type)) + " at " + std::to_string(offset);
        auto span = [](int start, int end) {
          return " [" + std::to_string(start) + ", " + std::to_string(end) + ")";
        };
        int start = -1;
        int end = -1;
        text.textAtOffset(offset, type, &start, &end);
        Expect(start <= offset && offset < end, "boundary holds its offset",
               where + span(start, end));
        int before = -1;
        int beforeEnd = -1;
        text.textBeforeOffset(offset, type, &before, &beforeEnd);
        Expect(start == 0 ? before == -1 : before < start && beforeEnd == start, "boundary before",
               where + span(before, beforeEnd) + span(start, end));
        int after = -1;
        int afterEnd = -1;
        text.textAfterOffset(offset, type, &after, &afterEnd);
        Expect(end == count ? after == -1 : after == end && afterEnd > end, "boundary after",
               where + span(start, end) + span(after, afterEnd));
      }
    }
  }

  // The kept layout blocks, the hit test, and the boundaries, which follow the layout.
  void CheckView() {
    QAccessibleTextInterface* text = QAccessible::queryAccessibleInterface(area_)->textInterface();
    CheckBoundaries(*text, text->characterCount(),
                    int(area_->Characters().CharacterOf(area_->Caret())));
    const textbuf::TextBuffer& buffer = area_->Buffer();
    const text::CodePage& page = text::Utf8();
    // Every kept layout block.
    area_->Layouts().ForEachBlock([&](const ui::qt::LaidOutLine& line) {
      Expect(textpos::BlockStartOf(buffer, line.start, page) == line.start, "block start",
             std::to_string(line.start));
      const textpos::BlockEnd end = textpos::BlockEndOf(buffer, line.start, page);
      Expect(end.end == line.end && end.hasBreak == line.hasBreak, "block end",
             std::to_string(line.start) + ": " + std::to_string(line.end) + " kept, " +
                 std::to_string(end.end) + " fresh");
      Expect(line.startsLine == textpos::IsLineStart(buffer, line.start), "block's line start");
      Expect(line.last == (!end.hasBreak && end.end >= buffer.Size()), "last block");
      Expect(line.text.Display() ==
                 ui::qt::LineText(buffer.Read(line.start, line.end - line.start), page).Display(),
             "block text");
    });
    // A hit test gives a caret stop.
    const QRect r = area_->viewport()->rect();
    for (const QPoint at : {r.topLeft(), r.center(), r.bottomRight(), QPoint(r.width() / 3, 7)})
      Expect(IsStop(area_->ByteAt(at)), "hit test");
  }

  // True where the caret may stop, found afresh from the block's bytes.
  bool IsStop(Offset at) {
    const textbuf::TextBuffer& buffer = area_->Buffer();
    if (at < 0 || at > buffer.Size()) return false;
    const Offset start = textpos::BlockStartOf(buffer, at, text::Utf8());
    const textpos::BlockEnd end = textpos::BlockEndOf(buffer, start, text::Utf8());
    if (at > end.end) return false;  // inside a CR LF
    auto found = fresh_.find(start);
    if (found == fresh_.end())
      found =
          fresh_.emplace(start, ui::qt::LineText(buffer.Read(start, end.end - start), text::Utf8()))
              .first;
    return found->second.IsStop(int(at - start));
  }

  std::unique_ptr<QWidget> window_;
  TextArea* area_ = nullptr;
  Listener* listener_ = nullptr;  // owned by the area
  std::string model_;
  std::string first_;                         // the text the history starts from
  bool edited_ = false;                       // the last action changed the text
  std::map<Offset, ui::qt::LineText> fresh_;  // blocks read afresh for one check
  int changes_ = 0;
};

Driver* driver = nullptr;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  qputenv("LC_ALL", "C.UTF-8");
  static int qtArgc = 1;
  static char name[] = "textarea_fuzz";
  static char* qtArgv[] = {name, nullptr};
  (void)argc;
  (void)argv;
  new QApplication(qtArgc, qtArgv);
  driver = new Driver;
  // How many actions the run took, for its rate.
  std::atexit([] { std::fprintf(stderr, "text area actions: %zu\n", driver->actions); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Reader in(data, size);
  driver->Run(in);
  return 0;
}
