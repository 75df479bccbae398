#pragma once

#include <QFont>
#include <QTextLine>

#include "LineLayoutCache.h"
#include "textbuf/TextDocument.h"

// The wrapped lines of a text as a view shows them: the laid-out blocks (kept in a cache and
// made when first asked for, so asking does not change what the view shows), the view's top
// line, and walks over the lines from any of them with their y. It follows every edit of the
// document, keeping the blocks the edit left alone and the top line where it was.
namespace ui::qt {

class VisualLines : public textbuf::TextDocument::Listener {
 public:
  // A wrapped line: the start of its block and its index among the block's wrapped lines.
  struct Visual {
    Offset line = 0;
    int sub = 0;
    bool operator==(const Visual&) const = default;
    bool operator<(const Visual& other) const {
      return line < other.line || (line == other.line && sub < other.sub);
    }
  };

  VisualLines(const textbuf::TextBuffer& text, const text::CodePage& page)
      : text_(text), page_(page), cache_(text, page) {}

  bool Wrap() const { return wrap_; }
  void SetWrap(bool wrap) { SetFormat(font_, wrap, width_); }
  // Blocks are laid out in `font`, `width` pixels wide when wrapped: the view tells every
  // change of either, and the blocks laid out before it go.
  void SetFormat(const QFont& font, qreal width) { SetFormat(font, wrap_, width); }

  // The block that starts at `start`, or that holds `at`. A reference stays good until the
  // next question: a block may be laid out again then.
  const LaidOutLine& Block(Offset start) const;
  const LaidOutLine& BlockOf(Offset at) const {
    return Block(textpos::BlockStartOf(text_, at, page_));
  }
  const LineLayoutCache& Cache() const { return cache_; }
  LineLayoutCache& Cache() { return cache_; }

  Visual VisualOf(Offset at) const;
  QTextLine LineOf(const Visual& v) const { return Block(v.line).layout.lineAt(v.sub); }
  qreal HeightOf(const Visual& v) const { return LineOf(v).height(); }
  // The neighbours of `v`; false (and `v` unchanged) at either end of the text.
  bool Next(Visual& v) const;
  bool Prev(Visual& v) const;

  // The wrapped line at the view's top.
  Visual Top() const;
  void SetTop(const Visual& top) { top_ = top; }

  // Calls visit(v, y, height) for the wrapped lines from `from` down, y being a line's top
  // with `from`'s at 0, until visit returns false or the text ends.
  template <class Visit>
  void Down(Visual from, Visit&& visit) const {
    qreal y = 0;
    for (Visual v = from;;) {
      // What comes next is read before the visit, which may lay blocks out anew.
      const LaidOutLine& block = Block(v.line);
      const qreal height = block.layout.lineAt(v.sub).height();
      const Visual next = v.sub + 1 < block.layout.lineCount() ? Visual{v.line, v.sub + 1}
                                                               : Visual{block.Next(), 0};
      const bool end = next.sub == 0 && block.last;
      if (!visit(v, y, height) || end) return;
      v = next;
      y += height;
    }
  }
  // Calls visit(v, height) for the wrapped lines from `from` up, until it returns false or
  // the text begins.
  template <class Visit>
  void Up(Visual from, Visit&& visit) const {
    for (Visual v = from;;) {
      if (!visit(v, HeightOf(v)) || !Prev(v)) return;
    }
  }

  void Edited(const textbuf::Notice& notice) override;
  void Reset() noexcept override;

 private:
  const textbuf::TextBuffer& text_;
  const text::CodePage& page_;
  void SetFormat(const QFont& font, bool wrap, qreal width);

  QFont font_;
  bool wrap_ = true;
  qreal width_ = 100;
  // Filled by questions, which do not change what is shown.
  mutable LineLayoutCache cache_;
  Visual top_;
};

}  // namespace ui::qt
