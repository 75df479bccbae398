#pragma once

#include <QList>
#include <QString>
#include <QTextLayout>

#include "Selection.h"
#include "VisualLines.h"

class QInputMethodEvent;

// What an input method composes, before it commits: laid out in the caret's line, the text
// after it moving aside, and laid out again wherever the caret goes, the text's changes
// included (it follows them after the caret's placement).
namespace ui::qt {

class Composition : public textbuf::TextDocument::Listener {
 public:
  Composition(VisualLines& lines, const Selection& selection, EditFailures& failures)
      : lines_(lines), selection_(selection), failures_(failures) {}

  bool Empty() const { return text_.isEmpty(); }
  const QString& Text() const { return text_; }
  // Takes the composition that `event` brings, and lays it out at the caret.
  void Take(const QInputMethodEvent& event);
  // Ends it without committing anything.
  void Clear();
  // Lays it out at the caret again, after the caret moved.
  void Follow();
  // The caret's position in the layout of `line` (which holds the caret): inside the
  // composition while there is one; -1 where the input method hides the caret.
  int CaretInLayout(const LaidOutLine& line) const;

  // The input method's commits so far, counted to see one arrive.
  int Commits() const { return commits_; }
  void CountCommit() { ++commits_; }

  void Edited(const textbuf::Notice&) noexcept override;
  void Reset() noexcept override;

 private:
  void FollowChange() noexcept;

  VisualLines& lines_;
  const Selection& selection_;
  EditFailures& failures_;
  QString text_;
  int cursor_ = 0;  // the caret in it; -1 when the input method hides the caret
  QList<QTextLayout::FormatRange> formats_;
  int commits_ = 0;
};

}  // namespace ui::qt
