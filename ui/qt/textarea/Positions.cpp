// Positions in the laid-out text: caret stops, characters, words and wrapped lines around a
// position, and the caret stop under an x.
#include <algorithm>
#include <cmath>

#include "Positions.h"
#include "textpos/TextLines.h"

namespace ui::qt {

Offset Positions::HitInVisual(const Visual& v, qreal x) const {
  const LaidOutLine& line = lines_.Block(v.line);
  const QTextLine sub = line.layout.lineAt(v.sub);
  const int index = line.FromLayout(sub.xToCursor(x, QTextLine::CursorBetweenCharacters));
  int byte = line.text.ByteOfIndex(index);
  if (byte < line.text.ByteCount() && line.text.IndexOfByte(byte) != index) {
    // Inside what a mark draws, whose isolate has no width of its own: the nearer side.
    const int next = line.text.NextChar(byte);
    auto xOf = [&](int at) {
      return sub.cursorToX(line.ToLayout(line.text.IndexOfByte(at), false));
    };
    if (std::abs(x - xOf(next)) < std::abs(x - xOf(byte))) byte = next;
  }
  byte = line.text.StopAtOrBefore(byte);
  // The end of a wrapped line is the start of the next: stay on this one.
  const bool continues = v.sub + 1 < line.layout.lineCount() || !(line.hasBreak || line.last);
  if (continues && byte > 0 &&
      line.ToLayout(line.text.IndexOfByte(byte), false) >= sub.textStart() + sub.textLength())
    byte = line.text.PrevStop(byte);
  return line.start + byte;
}

qreal Positions::XOf(Offset at) const {
  const Visual v = lines_.VisualOf(at);
  const LaidOutLine& line = lines_.Block(v.line);
  return line.layout.lineAt(v.sub).cursorToX(
      line.ToLayout(line.text.IndexOfByte(static_cast<int>(at - v.line)), false));
}

Offset Positions::Forward(Offset at, Step step) const {
  const LaidOutLine& line = lines_.BlockOf(at);
  const auto byte = static_cast<int>(at - line.start);
  if (byte < line.text.ByteCount()) return line.start + (line.text.*step)(byte);
  return line.Next();
}

Offset Positions::Back(Offset at, Step step) const {
  // At a cut in a long line, the step is taken in the block before it.
  const LaidOutLine* line = &lines_.BlockOf(at);
  if (at == line->start && at > 0 && !line->startsLine) line = &lines_.BlockOf(at - 1);
  const auto byte = static_cast<int>(at - line->start);
  if (byte > 0) return line->start + (line->text.*step)(byte);
  return std::max<Offset>(0, line->start - textpos::kLineBreakBytes);
}

Offset Positions::StopAtOrBefore(Offset at) const {
  at = std::clamp<Offset>(at, 0, text_.Size());
  const LaidOutLine& line = lines_.BlockOf(at);
  // Inside a CR LF is the end of its line.
  const auto byte = static_cast<int>(std::min(at - line.start, line.end - line.start));
  return line.start + line.text.StopAtOrBefore(byte);
}

Offset Positions::VisualLineStart(Offset at) const {
  const Visual v = lines_.VisualOf(at);
  const LaidOutLine& line = lines_.Block(v.line);
  return line.start + line.text.StopAtOrBefore(line.FirstByteOf(v.sub));
}

Offset Positions::VisualLineEnd(Offset at) const {
  const Visual v = lines_.VisualOf(at);
  const LaidOutLine& line = lines_.Block(v.line);
  if (v.sub + 1 >= line.layout.lineCount() && (line.hasBreak || line.last)) return line.end;
  const int byte =
      v.sub + 1 < line.layout.lineCount() ? line.FirstByteOf(v.sub + 1) : line.text.ByteCount();
  return line.start + line.text.PrevStop(line.text.StopAtOrBefore(byte));
}

std::pair<Offset, Offset> Positions::WordAround(Offset at) const {
  const LaidOutLine& line = lines_.BlockOf(at);
  const Offset start = line.start;
  const auto [first, second] =
      line.text.WordAround(static_cast<int>(std::clamp(at - start, Offset{0}, line.end - start)));
  return {start + first, start + second};
}

std::pair<Offset, Offset> Positions::ShownLineAround(Offset at) const {
  const Visual v = lines_.VisualOf(std::clamp<Offset>(at, 0, text_.Size()));
  const LaidOutLine& line = lines_.Block(v.line);
  const Offset next =
      v.sub + 1 < line.layout.lineCount() ? line.start + line.FirstByteOf(v.sub + 1) : line.Next();
  return {line.start + line.FirstByteOf(v.sub), next};
}

}  // namespace ui::qt
