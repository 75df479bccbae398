#include "TextArea.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDrag>
#include <QKeySequence>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QStyle>
#include <QStyleHints>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "AccessibleEdit.h"
#include "InputText.h"
#include "TextAreaAccessible.h"
#include "TextLines.h"

namespace ui::qt {

namespace {

// Room between the frame and the text, as other text fields keep.
constexpr int kMargin = 4;
// The vertical scroll bar maps the text's bytes onto this many steps at most.
constexpr int kScrollSteps = 1 << 20;
// How often the view scrolls while a drag holds the pointer outside it.
constexpr int kAutoScrollMilliseconds = 50;
// The last selection that the primary selection keeps handing out when a new text replaces
// the old one: it is copied then, up to this size.
constexpr Offset kMostKeptSelectionBytes = Offset{16} << 20;

// Clipboard data made into text only when asked for. The primary selection follows the
// widget's selection as it is when read (the last one once it collapsed); a copy holds its
// own bytes.
class LazyText : public QMimeData {
 public:
  LazyText(const TextArea* area, std::string bytes, bool live)
      : area_(const_cast<TextArea*>(area)), bytes_(std::move(bytes)), live_(live) {}

  QStringList formats() const override {
    return {QStringLiteral("text/plain"), QStringLiteral("text/plain;charset=utf-8")};
  }
  bool hasFormat(const QString& mime) const override { return formats().contains(mime); }

 protected:
  QVariant retrieveData(const QString& mime, QMetaType type) const override {
    if (!hasFormat(mime)) return {};
    try {
      std::string selected;
      if (live_ && area_) selected = area_->PrimaryBytes();
      const QString text = TextForClipboard(live_ ? selected : bytes_, text::SystemCodePage());
      if (type.id() == QMetaType::QByteArray) return text.toUtf8();
      return text;
    } catch (const std::exception&) {
      // No memory for the text: the reader gets none rather than an exception.
      return {};
    }
  }

 private:
  QPointer<TextArea> area_;
  std::string bytes_;
  bool live_;
};

}  // namespace

TextArea::TextArea(QWidget* parent)
    : QAbstractScrollArea(parent),
      page_(text::SystemCodePage()),
      cache_(buffer_, page_),
      characters_(buffer_, page_) {
  TextAreaAccessible::Install();
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  setFocusPolicy(Qt::StrongFocus);
  setAttribute(Qt::WA_KeyCompression, false);
  viewport()->setBackgroundRole(QPalette::Base);
  viewport()->setAutoFillBackground(true);
  viewport()->setCursor(Qt::IBeamCursor);
  setBackgroundRole(QPalette::Base);
  setAttribute(Qt::WA_InputMethodEnabled);
  setAcceptDrops(true);
  viewport()->setAcceptDrops(true);
  autoScroll_ = new QTimer(this);
  autoScroll_->setObjectName(QStringLiteral("autoScroll"));
  autoScroll_->setInterval(kAutoScrollMilliseconds);
  connect(autoScroll_, &QTimer::timeout, this, [this] { Guarded([&] { AutoScroll(); }); });
  connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
          [this](int action) { Guarded([&] { ScrollBarAction(action); }); });
}

void TextArea::ScrollBarAction(int action) {
  if (syncingBars_) return;
  QScrollBar* bar = verticalScrollBar();
  switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
      ScrollBy(1);
      break;
    case QAbstractSlider::SliderSingleStepSub:
      ScrollBy(-1);
      break;
    case QAbstractSlider::SliderPageStepAdd:
      ScrollBy(LinesOnScreen());
      break;
    case QAbstractSlider::SliderPageStepSub:
      ScrollBy(-LinesOnScreen());
      break;
    default: {
      const Offset at =
          bar->maximum() > 0 ? Offset(bar->sliderPosition()) * Size() / bar->maximum() : 0;
      topLine_ = BlockStartOf(buffer_, at);
      topSub_ = 0;
      KeepBottomFilled();
      viewport()->update();
      break;
    }
  }
  UpdateScrollBars();
}

TextArea::~TextArea() = default;

void TextArea::SetText(std::string&& bytes) {
  // The last selection's pieces end with the old text: its bytes are kept instead.
  if (HasSelection()) KeepLastSelection();
  if (!lastSelection_.empty()) {
    if (textbuf::PieceTable::LengthOf(lastSelection_) <= kMostKeptSelectionBytes)
      lastSelectionBytes_ = buffer_.Read(lastSelection_);
    lastSelection_.clear();
  }
  buffer_.Assign(std::move(bytes));
  cache_.Clear();
  characters_.Reset();
  caret_ = anchor_ = 0;
  if (!preedit_.isEmpty()) UpdatePreedit();
  goalX_ = -1;
  topLine_ = 0;
  topSub_ = 0;
  xOffset_ = 0;
  UpdateScrollBars();
  viewport()->update();
  if (sink_->Listening()) {
    QAccessibleTextUpdateEvent event(this, 0, QString(), QString());
    sink_->Send(event);
  }
  emit changed();
}

void TextArea::SetWordWrap(bool wrap) {
  if (wrap == wrap_) return;
  wrap_ = wrap;
  xOffset_ = 0;
  topSub_ = 0;
  EnsureCaretVisible();
}

void TextArea::SetReadOnly(bool readOnly) {
  readOnly_ = readOnly;
  viewport()->update();
}

// ---- Lines on screen.

qreal TextArea::TextWidth() const {
  const int caret = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
  return std::max(1, viewport()->width() - 2 * kMargin - caret);
}

qreal TextArea::ViewHeight() const { return std::max(1, viewport()->height() - 2 * kMargin); }

LaidOutLine& TextArea::LineAt(Offset start) {
  cache_.SetFormat(font(), wrap_, TextWidth());
  return cache_.Line(start);
}

TextArea::Visual TextArea::VisualOf(Offset at) {
  const Offset start = BlockStartOf(buffer_, at);
  return {start, LineAt(start).SubLineOf(static_cast<int>(at - start))};
}

bool TextArea::NextVisual(Visual& v) {
  LaidOutLine& line = LineAt(v.line);
  if (v.sub + 1 < line.layout.lineCount()) {
    ++v.sub;
    return true;
  }
  if (line.last) return false;
  v = {line.Next(), 0};
  return true;
}

bool TextArea::PrevVisual(Visual& v) {
  if (v.sub > 0) {
    --v.sub;
    return true;
  }
  if (v.line == 0) return false;
  const Offset start = BlockStartOf(buffer_, v.line - 1);
  v = {start, LineAt(start).layout.lineCount() - 1};
  return true;
}

qreal TextArea::HeightOf(const Visual& v) { return LineAt(v.line).layout.lineAt(v.sub).height(); }

TextArea::Visual TextArea::Top() {
  topSub_ = std::clamp(topSub_, 0, LineAt(topLine_).layout.lineCount() - 1);
  return {topLine_, topSub_};
}

TextArea::Visual TextArea::LastVisual() {
  const Offset start = BlockStartOf(buffer_, Size());
  return {start, LineAt(start).layout.lineCount() - 1};
}

Offset TextArea::HitInVisual(const Visual& v, qreal x) {
  LaidOutLine& line = LineAt(v.line);
  const QTextLine sub = line.layout.lineAt(v.sub);
  const int index = line.FromLayout(sub.xToCursor(x, QTextLine::CursorBetweenCharacters));
  int byte = line.text.StopAtOrBefore(line.text.ByteOfIndex(index));
  // The end of a wrapped line is the start of the next: stay on this one.
  const bool continues = v.sub + 1 < line.layout.lineCount() || !(line.hasBreak || line.last);
  if (continues && byte > 0 &&
      line.ToLayout(line.text.IndexOfByte(byte), false) >= sub.textStart() + sub.textLength())
    byte = line.text.PrevStop(byte);
  return line.start + byte;
}

Offset TextArea::HitTest(QPointF point) {
  const qreal x = point.x() - kMargin + xOffset_;
  qreal y = kMargin;
  Visual v = Top();
  while (true) {
    const qreal height = HeightOf(v);
    if (point.y() < y + height) return HitInVisual(v, x);
    y += height;
    Visual next = v;
    if (!NextVisual(next) || y > viewport()->height()) return HitInVisual(v, x);
    v = next;
  }
}

qreal TextArea::XOf(Offset at) {
  const Visual v = VisualOf(at);
  LaidOutLine& line = LineAt(v.line);
  return line.layout.lineAt(v.sub).cursorToX(
      line.ToLayout(line.text.IndexOfByte(static_cast<int>(at - v.line)), false));
}

// ---- Positions.

Offset TextArea::Back(Offset at, int (LineText::*step)(int) const) {
  LaidOutLine* line = &LineAt(BlockStartOf(buffer_, at));
  // At a cut in a long line, the step is taken in the block before it.
  if (at == line->start && at > 0 && !line->startsLine)
    line = &LineAt(BlockStartOf(buffer_, at - 1));
  const auto byte = static_cast<int>(at - line->start);
  if (byte > 0) return line->start + (line->text.*step)(byte);
  return std::max<Offset>(0, line->start - 2);
}

Offset TextArea::NextStop(Offset at) {
  LaidOutLine& line = LineAt(BlockStartOf(buffer_, at));
  const auto byte = static_cast<int>(at - line.start);
  if (byte < line.text.ByteCount()) return line.start + line.text.NextStop(byte);
  return line.Next();
}

Offset TextArea::PrevStop(Offset at) { return Back(at, &LineText::PrevStop); }

Offset TextArea::NextChar(Offset at) {
  LaidOutLine& line = LineAt(BlockStartOf(buffer_, at));
  const auto byte = static_cast<int>(at - line.start);
  if (byte < line.text.ByteCount()) return line.start + line.text.NextChar(byte);
  return line.Next();
}

Offset TextArea::PrevChar(Offset at) { return Back(at, &LineText::PrevChar); }

Offset TextArea::NextWord(Offset at) {
  LaidOutLine& line = LineAt(BlockStartOf(buffer_, at));
  const auto byte = static_cast<int>(at - line.start);
  if (byte < line.text.ByteCount()) return line.start + line.text.NextWordStart(byte);
  return line.Next();
}

Offset TextArea::PrevWord(Offset at) { return Back(at, &LineText::PrevWordStart); }

Offset TextArea::StopAtOrBefore(Offset at) {
  at = std::clamp<Offset>(at, 0, Size());
  LaidOutLine& line = LineAt(BlockStartOf(buffer_, at));
  // Inside a CR LF is the end of its line.
  const auto byte = static_cast<int>(std::min(at - line.start, line.end - line.start));
  return line.start + line.text.StopAtOrBefore(byte);
}

Offset TextArea::VisualLineStart(Offset at) {
  const Visual v = VisualOf(at);
  LaidOutLine& line = LineAt(v.line);
  const int index = line.FromLayout(line.layout.lineAt(v.sub).textStart());
  return line.start + line.text.StopAtOrBefore(line.text.ByteOfIndex(index));
}

Offset TextArea::VisualLineEnd(Offset at) {
  const Visual v = VisualOf(at);
  LaidOutLine& line = LineAt(v.line);
  if (v.sub + 1 >= line.layout.lineCount() && (line.hasBreak || line.last)) return line.end;
  const QTextLine sub = line.layout.lineAt(v.sub);
  const int byte = line.text.ByteOfIndex(line.FromLayout(sub.textStart() + sub.textLength()));
  return line.start + line.text.PrevStop(line.text.StopAtOrBefore(byte));
}

Offset TextArea::Vertical(Offset at, int lines) {
  if (goalX_ < 0) goalX_ = XOf(at);
  Visual v = VisualOf(at);
  for (; lines > 0; --lines) {
    if (!NextVisual(v)) return Size();
  }
  for (; lines < 0; ++lines) {
    if (!PrevVisual(v)) return 0;
  }
  return HitInVisual(v, goalX_);
}

// ---- Caret, selection and edits.

void TextArea::SetSelection(Offset anchor, Offset caret) {
  anchor = StopAtOrBefore(anchor);
  caret = StopAtOrBefore(caret);
  if (anchor == caret && HasSelection()) KeepLastSelection();
  anchor_ = anchor;
  caret_ = caret;
  goalX_ = -1;
  buffer_.CloseStep();
  EnsureCaretVisible();
  SelectionChanged();
  TellCaret();
}

std::string TextArea::SelectedBytes() const {
  const Offset from = std::min(caret_, anchor_);
  return buffer_.Read(from, std::max(caret_, anchor_) - from);
}

std::string TextArea::PrimaryBytes() const {
  if (HasSelection()) return SelectedBytes();
  if (!lastSelection_.empty()) return buffer_.Read(lastSelection_);
  return lastSelectionBytes_;
}

void TextArea::KeepLastSelection() {
  // Held as pieces of the text, which edits leave alone: no bytes are copied.
  if (!QApplication::clipboard()->supportsSelection()) return;
  const Offset from = std::min(caret_, anchor_);
  lastSelection_ = buffer_.PiecesOf(from, std::max(caret_, anchor_) - from);
  lastSelectionBytes_.clear();
}

void TextArea::MoveCaret(Offset to, bool extend) {
  const bool selectionChanges = extend || HasSelection();
  if (HasSelection() && (!extend || to == anchor_)) KeepLastSelection();
  caret_ = to;
  if (!extend) anchor_ = to;
  if (!preedit_.isEmpty()) UpdatePreedit();
  buffer_.CloseStep();
  RestartBlink();
  EnsureCaretVisible();
  if (selectionChanges) SelectionChanged();
  TellCaret();
}

void TextArea::Replace(Offset from, Offset count, std::string_view bytes, textbuf::EditKind kind) {
  if (readOnly_) return;
  std::vector<textbuf::Piece> removed;
  const bool tell = sink_->Listening();
  if (tell) removed = buffer_.PiecesOf(from, count);
  if (HasSelection()) KeepLastSelection();
  const textbuf::Change change = buffer_.Replace(from, count, bytes, kind);
  if (change.removed == 0 && change.inserted == 0) return;
  Changed(change, change.at + change.inserted, tell ? &removed : nullptr);
}

void TextArea::Changed(const textbuf::Change& change, Offset caret,
                       const std::vector<textbuf::Piece>* removed) {
  try {
    cache_.Edited(change);
    characters_.Edited(change);
  } catch (...) {
    // No memory to keep them in step: they are made again when next needed.
    cache_.Clear();
    characters_.Reset();
  }
  const Offset delta = change.inserted - change.removed;
  if (topLine_ >= change.at + change.removed + 2) {
    topLine_ += delta;
  } else if (topLine_ > change.at) {
    topLine_ = change.at;
    topSub_ = 0;
  }
  // A long line's cuts do not move with its bytes.
  const Offset top = BlockStartOf(buffer_, topLine_);
  if (top != topLine_) {
    topLine_ = top;
    topSub_ = 0;
  }
  // The edit may have joined the bytes around it into one character.
  caret_ = anchor_ = StopAtOrBefore(caret);
  if (!preedit_.isEmpty()) UpdatePreedit();
  goalX_ = -1;
  RestartBlink();
  EnsureCaretVisible();
  if (sink_->Listening()) {
    if (removed != nullptr) TellEdit(this, *sink_, buffer_, characters_, page_, change, *removed);
    TellCaret();
  }
  emit changed();
}

// As the toolkit's fields do: the selection first, when there is one or one just went, and
// the caret every time.
void TextArea::TellCaret() {
  const bool hadSelection = toldSelection_;
  toldSelection_ = HasSelection();
  if (!sink_->Listening()) return;
  const auto caret = static_cast<int>(characters_.CharacterOf(caret_));
  if (HasSelection() || hadSelection) {
    const auto from = static_cast<int>(characters_.CharacterOf(std::min(caret_, anchor_)));
    const auto to = static_cast<int>(characters_.CharacterOf(std::max(caret_, anchor_)));
    QAccessibleTextSelectionEvent event(this, from, to);
    event.setCursorPosition(caret);
    sink_->Send(event);
  }
  QAccessibleTextCursorEvent event(this, caret);
  sink_->Send(event);
}

void TextArea::InsertInput(QStringView input, textbuf::EditKind kind) {
  const Offset from = std::min(caret_, anchor_);
  Replace(from, std::max(caret_, anchor_) - from, BytesFromInput(input, page_), kind);
}

void TextArea::Undo() {
  if (readOnly_) return;
  if (HasSelection()) KeepLastSelection();
  const textbuf::Change next = buffer_.NextUndo();
  std::vector<textbuf::Piece> removed;
  const bool tell = sink_->Listening();
  if (tell) removed = buffer_.PiecesOf(next.at, next.removed);
  const textbuf::Change change = buffer_.Undo();
  if (change.removed != 0 || change.inserted != 0)
    Changed(change, change.at + change.inserted, tell ? &removed : nullptr);
}

void TextArea::Redo() {
  if (readOnly_) return;
  if (HasSelection()) KeepLastSelection();
  const textbuf::Change next = buffer_.NextRedo();
  std::vector<textbuf::Piece> removed;
  const bool tell = sink_->Listening();
  if (tell) removed = buffer_.PiecesOf(next.at, next.removed);
  const textbuf::Change change = buffer_.Redo();
  if (change.removed != 0 || change.inserted != 0)
    Changed(change, change.at + change.inserted, tell ? &removed : nullptr);
}

void TextArea::Copy() const {
  if (!HasSelection()) return;
  QApplication::clipboard()->setMimeData(new LazyText(this, SelectedBytes(), false),
                                         QClipboard::Clipboard);
}

void TextArea::Cut() {
  if (readOnly_ || !HasSelection()) return;
  Copy();
  DeleteSelection();
}

void TextArea::Paste() {
  if (readOnly_) return;
  const QString text = QApplication::clipboard()->text(QClipboard::Clipboard);
  if (!text.isEmpty()) InsertInput(text);
}

void TextArea::DeleteSelection() {
  const Offset from = std::min(caret_, anchor_);
  Replace(from, std::max(caret_, anchor_) - from, {}, textbuf::EditKind::kOther);
}

void TextArea::SelectAll() {
  anchor_ = 0;
  MoveCaret(Size(), true);
}

void TextArea::SelectionChanged() {
  viewport()->update();
  QClipboard* clipboard = QApplication::clipboard();
  if (!HasSelection()) return;
  lastSelection_.clear();
  lastSelectionBytes_.clear();
  if (clipboard->supportsSelection())
    clipboard->setMimeData(new LazyText(this, {}, true), QClipboard::Selection);
}

// ---- The view.

void TextArea::ScrollBy(int lines) {
  Visual v = Top();
  for (; lines > 0 && NextVisual(v); --lines) {
  }
  for (; lines < 0 && PrevVisual(v); ++lines) {
  }
  topLine_ = v.line;
  topSub_ = v.sub;
  KeepBottomFilled();
  UpdateScrollBars();
  viewport()->update();
}

TextArea::Visual TextArea::TopForBottom(Visual last) {
  qreal height = HeightOf(last);
  Visual v = last;
  while (true) {
    Visual prev = v;
    if (!PrevVisual(prev)) break;
    height += HeightOf(prev);
    if (height > ViewHeight()) break;
    v = prev;
  }
  return v;
}

void TextArea::KeepBottomFilled() {
  // No room is left empty below the text's end while lines above it are hidden.
  qreal height = 0;
  Visual v = Top();
  while (height < ViewHeight()) {
    height += HeightOf(v);
    if (!NextVisual(v)) {
      if (height < ViewHeight()) {
        const Visual top = TopForBottom(v);
        topLine_ = top.line;
        topSub_ = top.sub;
      }
      return;
    }
  }
}

int TextArea::LinesOnScreen() {
  int lines = 0;
  qreal height = 0;
  Visual v = Top();
  while (true) {
    height += HeightOf(v);
    if (height > ViewHeight()) break;
    ++lines;
    if (!NextVisual(v)) break;
  }
  return std::max(1, lines);
}

void TextArea::EnsureCaretVisible() {
  const Visual caret = VisualOf(caret_);
  const Visual top = Top();
  if (caret.line < top.line || (caret.line == top.line && caret.sub < top.sub)) {
    topLine_ = caret.line;
    topSub_ = caret.sub;
  } else {
    qreal height = 0;
    Visual v = top;
    bool shown = false;
    while (height < ViewHeight()) {
      height += HeightOf(v);
      if (v == caret) {
        shown = height <= ViewHeight() || v == top;
        break;
      }
      if (!NextVisual(v)) break;
    }
    if (!shown) {
      const Visual newTop = TopForBottom(caret);
      topLine_ = newTop.line;
      topSub_ = newTop.sub;
    }
  }
  if (!wrap_) {
    const auto x = static_cast<int>(XOf(caret_));
    const int width = static_cast<int>(TextWidth());
    if (x < xOffset_) xOffset_ = std::max(0, x - width / 3);
    if (x > xOffset_ + width) xOffset_ = x - width + width / 3;
  } else {
    xOffset_ = 0;
  }
  UpdateScrollBars();
  viewport()->update();
}

void TextArea::UpdateScrollBars() {
  syncingBars_ = true;
  QScrollBar* vertical = verticalScrollBar();
  const int steps = static_cast<int>(std::min<Offset>(Size(), kScrollSteps));
  vertical->setRange(0, steps);
  vertical->setPageStep(std::max(1, steps / 20));
  vertical->setValue(Size() > 0 ? static_cast<int>(topLine_ * steps / Size()) : 0);
  QScrollBar* horizontal = horizontalScrollBar();
  if (wrap_) {
    horizontal->setRange(0, 0);
  } else {
    // As wide as the widest line on screen, or as far as the view has gone.
    qreal widest = 0;
    Visual v = Top();
    qreal height = 0;
    while (height < ViewHeight()) {
      widest = std::max(widest, LineAt(v.line).layout.lineAt(v.sub).naturalTextWidth());
      height += HeightOf(v);
      if (!NextVisual(v)) break;
    }
    const int room = static_cast<int>(widest) - static_cast<int>(TextWidth());
    horizontal->setRange(0, std::max(xOffset_, std::max(0, room)));
    horizontal->setPageStep(static_cast<int>(TextWidth()));
    horizontal->setSingleStep(fontMetrics().averageCharWidth() * 2);
    horizontal->setValue(xOffset_);
  }
  syncingBars_ = false;
}

void TextArea::scrollContentsBy(int dx, int) {
  if (syncingBars_ || dx == 0) return;
  xOffset_ = horizontalScrollBar()->value();
  viewport()->update();
}

void TextArea::RestartBlink() {
  caretShown_ = true;
  const int flash = QApplication::cursorFlashTime();
  if (hasFocus() && flash > 0)
    blink_.start(flash / 2, this);
  else
    blink_.stop();
  viewport()->update();
}

void TextArea::timerEvent(QTimerEvent* event) {
  if (event->timerId() != blink_.timerId()) return QAbstractScrollArea::timerEvent(event);
  caretShown_ = !caretShown_;
  viewport()->update();
}

void TextArea::focusInEvent(QFocusEvent* event) {
  RestartBlink();
  QAbstractScrollArea::focusInEvent(event);
}

void TextArea::focusOutEvent(QFocusEvent* event) {
  buffer_.CloseStep();
  blink_.stop();
  // A drag whose release went elsewhere ends here.
  dragging_ = dragPending_ = false;
  autoScroll_->stop();
  viewport()->update();
  QAbstractScrollArea::focusOutEvent(event);
}

void TextArea::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange)
    EnsureCaretVisible();
  QAbstractScrollArea::changeEvent(event);
}

void TextArea::resizeEvent(QResizeEvent* event) {
  QAbstractScrollArea::resizeEvent(event);
  EnsureCaretVisible();
}

namespace {

// A mark's box, on whole device pixels so that it is as crisp at 1.25 or 1.5 times as at 1:
// four edges of the same whole number of pixels, a pixel or more of air between them and the
// digits' ink, and a pixel or more of gap to what is beside the mark. `slot` is the room the
// mark takes in its line, `ink` the box of its digits.
void DrawMarkBox(QPainter& painter, const QRectF& slot, const QRectF& ink, const QColor& colour) {
  const QTransform toDevice = painter.deviceTransform();
  const QRectF deviceSlot = toDevice.mapRect(slot);
  const QRectF deviceInk = toDevice.mapRect(ink);
  const qreal scale = std::max<qreal>(1, toDevice.m11());
  // As thin as the text's strokes: one pixel up to 1.75 times.
  const int edge = std::max(1, static_cast<int>(scale + 0.25));
  const int air = std::max(1, static_cast<int>(scale));
  const int gap = air;
  // The digits' pixels, as many for the same digits wherever they fall between pixels, so
  // that equal marks have equal boxes.
  const int inkLeft = static_cast<int>(std::floor(deviceInk.left()));
  const int inkRight = inkLeft + static_cast<int>(std::ceil(deviceInk.width())) + 1;
  const int left =
      std::max(inkLeft - air - edge, static_cast<int>(std::ceil(deviceSlot.left())) + gap);
  const int right =
      std::min(inkRight + air + edge, static_cast<int>(std::floor(deviceSlot.right())) - gap);
  const int top = std::max(static_cast<int>(std::floor(deviceInk.top())) - air - edge,
                           static_cast<int>(std::ceil(deviceSlot.top())));
  const int bottom = std::min(static_cast<int>(std::ceil(deviceInk.bottom())) + air + edge,
                              static_cast<int>(std::floor(deviceSlot.bottom())));
  if (right - left < 2 * edge || bottom - top < 2 * edge) return;
  const QTransform fromDevice = toDevice.inverted();
  auto fill = [&](int x, int y, int width, int height) {
    painter.fillRect(fromDevice.mapRect(QRectF(x, y, width, height)), colour);
  };
  fill(left, top, right - left, edge);
  fill(left, bottom - edge, right - left, edge);
  fill(left, top + edge, edge, bottom - top - 2 * edge);
  fill(right - edge, top + edge, edge, bottom - top - 2 * edge);
}

}  // namespace

void TextArea::paintEvent(QPaintEvent*) {
  QPainter painter(viewport());
  const QPalette& colours = palette();
  painter.setClipRect(QRect(0, kMargin, viewport()->width(), viewport()->height() - kMargin));
  const Offset selFrom = std::min(caret_, anchor_);
  const Offset selTo = std::max(caret_, anchor_);
  QTextCharFormat selected;
  selected.setBackground(colours.brush(QPalette::Highlight));
  selected.setForeground(colours.brush(QPalette::HighlightedText));
  const int caretWidth = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
  const bool drawCaret = hasFocus() && caretShown_;

  std::optional<QRectF> digitInk;  // of the marks' digits, around their baseline

  const Visual top = Top();
  Offset start = top.line;
  qreal y = kMargin - LineAt(start).layout.lineAt(top.sub).y();
  while (y < viewport()->height()) {
    LaidOutLine& line = LineAt(start);
    const QPointF origin(kMargin - xOffset_, y);
    QList<QTextLayout::FormatRange> selections;
    if (selFrom < line.Next() && selTo > line.start) {
      const auto from =
          static_cast<int>(std::clamp(selFrom - line.start, Offset{0}, line.end - line.start));
      const auto to =
          static_cast<int>(std::clamp(selTo - line.start, Offset{0}, line.end - line.start));
      const int first = line.ToLayout(line.text.IndexOfByte(from), true);
      // A selected line break shows as a selected space at the line's end.
      const int last = line.ToLayout(line.text.IndexOfByte(to), false);
      if (last > first) selections.append({first, last - first, selected});
      if (selTo > line.end && line.hasBreak) {
        const QTextLine end = line.layout.lineAt(line.layout.lineCount() - 1);
        const qreal x = end.cursorToX(line.ToLayout(line.text.Display().size(), true));
        painter.fillRect(QRectF(origin.x() + x, origin.y() + end.y(),
                                fontMetrics().horizontalAdvance(QLatin1Char(' ')), end.height()),
                         colours.brush(QPalette::Highlight));
      }
    }
    painter.setPen(colours.color(QPalette::Text));
    line.layout.draw(&painter, origin, selections);
    // The marks' boxes.
    for (const LineText::Mark& mark : line.text.Marks()) {
      const QTextLine sub = line.layout.lineForTextPosition(line.ToLayout(mark.start + 1, true));
      if (!sub.isValid()) continue;
      if (!digitInk) {
        digitInk = QFontMetricsF(cache_.MarkFont()).tightBoundingRect("0123456789ABCDEF");
      }
      const int end = mark.start + mark.length;
      // Positions in the layout, which holds an input method's composition too.
      const qreal x1 = sub.cursorToX(line.ToLayout(mark.start + 1, true));
      const qreal x2 = sub.cursorToX(line.ToLayout(end - 1, true));
      const qreal d1 = sub.cursorToX(line.ToLayout(mark.start + 2, true));
      const qreal d2 = sub.cursorToX(line.ToLayout(end - 2, true));
      const qreal top = origin.y() + sub.y();
      const qreal baseline = top + sub.ascent();
      const Offset byte = line.start + line.text.ByteOfIndex(mark.start);
      const bool inSelection = byte >= selFrom && byte < selTo;
      DrawMarkBox(painter,
                  QRectF(origin.x() + std::min(x1, x2), top, std::abs(x2 - x1), sub.height()),
                  QRectF(origin.x() + std::min(d1, d2), baseline + digitInk->top(),
                         std::abs(d2 - d1), digitInk->height()),
                  colours.color(inSelection ? QPalette::HighlightedText : QPalette::Text));
    }
    if (drawCaret && caret_ >= line.start && caret_ <= line.end && CaretInLayout(line) >= 0) {
      painter.setPen(colours.color(QPalette::Text));
      line.layout.drawCursor(&painter, origin, CaretInLayout(line), caretWidth);
    }
    y += line.height;
    if (line.last) break;
    start = line.Next();
  }
}

int TextArea::CaretInLayout(const LaidOutLine& line) {
  const int index = line.text.IndexOfByte(static_cast<int>(caret_ - line.start));
  if (line.preeditAt != index || preedit_.isEmpty()) return line.ToLayout(index, false);
  return preeditCursor_ < 0 ? -1 : index + std::min<int>(preeditCursor_, preedit_.size());
}

QRectF TextArea::BoxOf(Offset at, Offset next) {
  const Visual visual = VisualOf(at);
  Visual v = Top();
  if (visual.line < v.line || (visual.line == v.line && visual.sub < v.sub)) return {};
  const int caretWidth = style()->pixelMetric(QStyle::PM_TextCursorWidth, nullptr, this);
  qreal y = kMargin;
  while (y < viewport()->height()) {
    if (v == visual) {
      LaidOutLine& line = LineAt(v.line);
      const QTextLine sub = line.layout.lineAt(v.sub);
      const int byte = static_cast<int>(at - line.start);
      // The caret is where it shows in the composition, if any.
      const int position = next == at && at == caret_
                               ? std::max(0, CaretInLayout(line))
                               : line.ToLayout(line.text.IndexOfByte(byte), true);
      const qreal x = sub.cursorToX(position);
      qreal width = caretWidth;
      if (next > at) {
        const int end = static_cast<int>(std::min(next - line.start, line.end - line.start));
        width = std::max<qreal>(
            1, std::abs(sub.cursorToX(line.ToLayout(line.text.IndexOfByte(end), false)) - x));
      }
      return QRectF(kMargin - xOffset_ + x, y, width, sub.height());
    }
    y += HeightOf(v);
    if (!NextVisual(v)) break;
  }
  return {};
}

std::pair<Offset, Offset> TextArea::WordAround(Offset at) const {
  auto* self = const_cast<TextArea*>(this);
  LaidOutLine& line = self->LineAt(BlockStartOf(buffer_, at));
  const Offset start = line.start;
  const auto [first, second] =
      line.text.WordAround(static_cast<int>(std::clamp(at - start, Offset{0}, line.end - start)));
  return {start + first, start + second};
}

std::pair<Offset, Offset> TextArea::ShownLineAround(Offset at) const {
  auto* self = const_cast<TextArea*>(this);
  const Visual v = self->VisualOf(std::clamp<Offset>(at, 0, Size()));
  LaidOutLine& line = self->LineAt(v.line);
  auto startOf = [&line](int sub) {
    return line.start + line.text.ByteOfIndex(line.layout.lineAt(sub).textStart());
  };
  const Offset next = v.sub + 1 < line.layout.lineCount() ? startOf(v.sub + 1) : line.Next();
  return {startOf(v.sub), next};
}

QRect TextArea::CharacterBox(Offset at) const {
  auto* self = const_cast<TextArea*>(this);
  at = self->StopAtOrBefore(at);
  return self->BoxOf(at, at < Size() ? self->NextChar(at) : at).toAlignedRect();
}

Offset TextArea::ByteAt(QPoint point) const { return const_cast<TextArea*>(this)->HitTest(point); }

void TextArea::Show(Offset at) {
  if (!BoxOf(at, at).isNull()) return;
  const Visual v = VisualOf(std::clamp<Offset>(at, 0, Size()));
  topLine_ = v.line;
  topSub_ = v.sub;
  KeepBottomFilled();
  UpdateScrollBars();
  viewport()->update();
}

void TextArea::UpdatePreedit() {
  if (preedit_.isEmpty()) return cache_.SetPreedit(-1, 0, {}, {});
  const Offset block = BlockStartOf(buffer_, caret_);
  const int at = LineAt(block).text.IndexOfByte(static_cast<int>(caret_ - block));
  QList<QTextLayout::FormatRange> formats = preeditFormats_;
  // Underlined, unless the input method says how it shows.
  if (formats.isEmpty()) {
    QTextCharFormat underline;
    underline.setFontUnderline(true);
    formats.append({0, static_cast<int>(preedit_.size()), underline});
  }
  cache_.SetPreedit(block, at, preedit_, formats);
}

// ---- Mouse.

void TextArea::mousePressEvent(QMouseEvent* event) {
  const bool shift = event->modifiers() & Qt::ShiftModifier;
  if (event->button() == Qt::LeftButton) {
    const bool tripleClick =
        sinceDoubleClick_.isValid() &&
        sinceDoubleClick_.elapsed() < QApplication::doubleClickInterval() &&
        (event->position() - doubleClickAt_).manhattanLength() < QApplication::startDragDistance();
    sinceDoubleClick_.invalidate();
    const Offset at = HitTest(event->position());
    const bool inSelection =
        HasSelection() && at >= std::min(caret_, anchor_) && at <= std::max(caret_, anchor_);
    if (!tripleClick && !shift && inSelection) {
      // Maybe the start of a drag of the selection; a click if the pointer does not go far.
      dragPending_ = true;
      pressAt_ = event->position();
      dragging_ = false;
      event->accept();
      return;
    }
    if (tripleClick) {
      // The whole line, however many blocks it takes, with its CR LF.
      const Offset start = LineStartOf(buffer_, at);
      const Offset end = LineEndOf(buffer_, start);
      unitFrom_ = dragLineFrom_ = start;
      unitTo_ = dragLineTo_ = end < Size() ? end + 2 : end;
      anchor_ = start;
      MoveCaret(unitTo_, true);
      dragUnit_ = DragUnit::kLines;
    } else {
      MoveCaret(at, shift);
      dragUnit_ = DragUnit::kCharacters;
    }
    dragging_ = true;
    goalX_ = -1;
    event->accept();
    return;
  }
  if (event->button() == Qt::MiddleButton) {
    QClipboard* clipboard = QApplication::clipboard();
    if (!readOnly_ && clipboard->supportsSelection()) {
      const QString text = clipboard->text(QClipboard::Selection);
      MoveCaret(HitTest(event->position()), false);
      if (!text.isEmpty()) InsertInput(text);
    }
    event->accept();
    return;
  }
  QAbstractScrollArea::mousePressEvent(event);
}

void TextArea::mouseMoveEvent(QMouseEvent* event) {
  if (dragPending_ && (event->buttons() & Qt::LeftButton) &&
      (event->position() - pressAt_).manhattanLength() >= QApplication::startDragDistance())
    return StartDrag();
  if (!dragging_ || !(event->buttons() & Qt::LeftButton)) return;
  dragAt_ = event->position();
  // Past an edge, the view goes on scrolling while the pointer stays there.
  const QRectF view(viewport()->rect());
  const bool outside = dragAt_.y() < 0 || dragAt_.y() >= view.height() ||
                       (!wrap_ && (dragAt_.x() < 0 || dragAt_.x() >= view.width()));
  if (!outside)
    autoScroll_->stop();
  else if (!autoScroll_->isActive())
    autoScroll_->start();
  DragTo(dragAt_);
}

void TextArea::DragTo(QPointF point) {
  const Offset at = HitTest(point);
  Offset anchor = anchor_;
  Offset caret = at;
  if (dragUnit_ == DragUnit::kWords) {
    // The first word stays selected; the other end takes in the word under the pointer.
    const auto [first, second] = WordAround(at);
    anchor = at < unitFrom_ ? unitTo_ : unitFrom_;
    if (at < unitFrom_)
      caret = first;
    else if (at > unitTo_)
      caret = at == first ? first : second;
    else
      caret = unitTo_;
  } else if (dragUnit_ == DragUnit::kLines) {
    // The line under the pointer, found again only when the pointer leaves it.
    const bool inLine =
        at >= dragLineFrom_ &&
        (at < dragLineTo_ || (at == dragLineTo_ && at == Size() &&
                              !(at - dragLineFrom_ >= 2 && IsBreakAt(buffer_, at - 2))));
    if (!inLine) {
      dragLineFrom_ = LineStartOf(buffer_, at);
      const Offset end = LineEndOf(buffer_, dragLineFrom_);
      dragLineTo_ = end < Size() ? end + 2 : end;
    }
    anchor = dragLineFrom_ < unitFrom_ ? unitTo_ : unitFrom_;
    if (dragLineFrom_ < unitFrom_)
      caret = dragLineFrom_;
    else if (dragLineFrom_ > unitFrom_)
      caret = dragLineTo_;
    else
      caret = unitTo_;
  }
  if (anchor == anchor_ && caret == caret_) return;
  anchor_ = anchor;
  MoveCaret(caret, true);
}

void TextArea::AutoScroll() {
  if (!dragging_) return autoScroll_->stop();
  // A line at a time at the edge, one more for each line's height further away.
  const qreal height = viewport()->height();
  const qreal y = dragAt_.y();
  const qreal beyond = y < 0 ? -y : y - height;
  if (y < 0 || y >= height) {
    const int lines = 1 + static_cast<int>(beyond / fontMetrics().height());
    ScrollBy(y < 0 ? -lines : lines);
  }
  DragTo(dragAt_);
}

void TextArea::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  dragging_ = false;
  autoScroll_->stop();
  if (dragPending_) {
    dragPending_ = false;
    MoveCaret(HitTest(event->position()), false);
  }
}

void TextArea::StartDrag() {
  dragPending_ = false;
  dragFrom_ = std::min(caret_, anchor_);
  dragTo_ = std::max(caret_, anchor_);
  auto* drag = new QDrag(this);
  auto* data = new LazyText(this, SelectedBytes(), false);
  drag->setMimeData(data);
  dragData_ = data;
  droppedHere_ = false;
  const Qt::DropActions actions = readOnly_ ? Qt::CopyAction : Qt::CopyAction | Qt::MoveAction;
  const Qt::DropAction done =
      runDrag_ ? runDrag_(*drag, actions)
               : drag->exec(actions, readOnly_ ? Qt::CopyAction : Qt::MoveAction);
  dragData_ = nullptr;
  drag->deleteLater();
  if (droppedHere_) return;
  // Moved into another program: it goes from here. Otherwise it stays selected.
  if (done == Qt::MoveAction && !readOnly_)
    Replace(dragFrom_, dragTo_ - dragFrom_, {}, textbuf::EditKind::kOther);
  else
    SetSelection(dragFrom_, dragTo_);
}

void TextArea::MoveText(Offset from, Offset count, Offset to) {
  if (readOnly_) return;
  const Offset low = std::min(from, to);
  const Offset high = std::max(from + count, to);
  std::vector<textbuf::Piece> removed;
  const bool tell = sink_->Listening();
  if (tell) removed = buffer_.PiecesOf(low, high - low);
  if (HasSelection()) KeepLastSelection();
  const textbuf::Change change = buffer_.Move(from, count, to);
  if (change.removed == 0 && change.inserted == 0) return;
  // The caret goes after the moved text, as after any drop.
  Changed(change, to < from ? to + count : to, tell ? &removed : nullptr);
}

void TextArea::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const Offset at = HitTest(event->position());
  LaidOutLine& line = LineAt(BlockStartOf(buffer_, at));
  const auto [first, second] = line.text.WordAround(static_cast<int>(at - line.start));
  const Offset start = line.start;
  unitFrom_ = start + first;
  unitTo_ = start + second;
  anchor_ = unitFrom_;
  MoveCaret(unitTo_, true);
  sinceDoubleClick_.start();
  doubleClickAt_ = event->position();
  dragUnit_ = DragUnit::kWords;
  dragging_ = true;
}

void TextArea::wheelEvent(QWheelEvent* event) {
  const QPoint angle = event->angleDelta();
  const QPoint pixels = event->pixelDelta();
  // Sideways turns scroll an unwrapped line through the base.
  if (std::abs(angle.x()) > std::abs(angle.y()) || (angle.y() == 0 && pixels.y() == 0))
    return QAbstractScrollArea::wheelEvent(event);
  if (event->phase() == Qt::ScrollBegin) wheelAngle_ = wheelPixels_ = 0;
  // Steps smaller than a notch, and a touchpad's pixels, add up until they make a line; a
  // turn the other way starts afresh.
  int lines = 0;
  if (pixels.y() != 0) {
    wheelAngle_ = 0;
    if ((wheelPixels_ < 0) != (pixels.y() < 0)) wheelPixels_ = 0;
    wheelPixels_ += pixels.y();
    const bool down = wheelPixels_ < 0;
    Visual v = Top();
    while (true) {
      Visual next = v;
      if (down ? !NextVisual(next) : !PrevVisual(next)) {
        wheelPixels_ = 0;
        break;
      }
      const qreal height = HeightOf(down ? v : next);
      if (std::abs(wheelPixels_) < height) break;
      wheelPixels_ += down ? height : -height;
      lines += down ? 1 : -1;
      v = next;
    }
  } else if (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) {
    // By pages, a notch a page, as the toolkit's scroll areas do.
    wheelAngle_ = wheelPixels_ = 0;
    const int page = LinesOnScreen();
    lines = std::clamp(-angle.y() * page / 120, -page, page);
  } else {
    wheelPixels_ = 0;
    if ((wheelAngle_ < 0) != (angle.y() < 0)) wheelAngle_ = 0;
    wheelAngle_ += angle.y() * QApplication::wheelScrollLines();
    lines = -(wheelAngle_ / 120);
    wheelAngle_ %= 120;
  }
  const Visual before = Top();
  if (lines != 0) ScrollBy(lines);
  // At either end nothing is kept for later.
  if (lines != 0 && Top() == before) wheelAngle_ = wheelPixels_ = 0;
  event->accept();
}

// ---- The context menu.

// The texts of the toolkit's own text fields, from the same translation context, so that a
// translation of the toolkit shows here too; each with its key, where the desktop shows keys
// in menus.
QMenu* TextArea::CreateContextMenu() {
  auto* menu = new QMenu(this);
  const bool showKeys = !QCoreApplication::testAttribute(Qt::AA_DontShowShortcutsInContextMenus) &&
                        QGuiApplication::styleHints()->showShortcutsInContextMenus();
  auto add = [&](const char* text, QKeySequence::StandardKey key, bool enabled, auto slot) {
    QString label = QCoreApplication::translate("QWidgetTextControl", text);
    const QKeySequence keys(key);
    if (showKeys && !keys.isEmpty()) label += u'\t' + keys.toString(QKeySequence::NativeText);
    QAction* action =
        menu->addAction(label, this, [this, slot] { Guarded([&] { (this->*slot)(); }); });
    action->setEnabled(enabled);
  };
  const bool editable = !readOnly_;
  const bool clipboardHasText = !QApplication::clipboard()->text().isEmpty();
  add("&Undo", QKeySequence::Undo, editable && buffer_.CanUndo(), &TextArea::Undo);
  add("&Redo", QKeySequence::Redo, editable && buffer_.CanRedo(), &TextArea::Redo);
  menu->addSeparator();
  add("Cu&t", QKeySequence::Cut, editable && HasSelection(), &TextArea::Cut);
  add("&Copy", QKeySequence::Copy, HasSelection(), &TextArea::Copy);
  add("&Paste", QKeySequence::Paste, editable && clipboardHasText, &TextArea::Paste);
  add("Delete", QKeySequence::UnknownKey, editable && HasSelection(), &TextArea::DeleteSelection);
  menu->addSeparator();
  const bool allSelected = std::min(caret_, anchor_) == 0 && std::max(caret_, anchor_) == Size();
  add("Select All", QKeySequence::SelectAll, !IsEmpty() && !allSelected, &TextArea::SelectAll);
  return menu;
}

void TextArea::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = CreateContextMenu();
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

}  // namespace ui::qt
