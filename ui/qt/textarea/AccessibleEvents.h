#pragma once

#include <memory>
#include <utility>

#include "AccessibilitySink.h"
#include "Selection.h"
#include "textpos/CharacterIndex.h"

class QObject;

// What assistive technologies are told of the text area, by character offsets: every change
// of the text (what went and what came, then the caret), a new text, and the caret and the
// selection as they move. Nothing is read or sent while none listens.
namespace ui::qt {

class AccessibleEvents : public textbuf::TextDocument::Listener {
 public:
  AccessibleEvents(QObject& area, const textbuf::TextBuffer& text, const text::CodePage& page,
                   const textpos::CharacterIndex& characters, const Selection& selection,
                   EditFailures& failures)
      : area_(area),
        text_(text),
        page_(page),
        characters_(characters),
        selection_(selection),
        failures_(failures) {}

  // Another destination for the events (tests record them).
  void SetSink(std::unique_ptr<AccessibilitySink> sink) { sink_ = std::move(sink); }
  // As the toolkit's fields do: the selection first, when there is one or one just went, and
  // the caret every time.
  void TellCaret();

  void Edited(const textbuf::Notice& notice) noexcept override;
  void Reset() noexcept override;

 private:
  QObject& area_;
  const textbuf::TextBuffer& text_;
  const text::CodePage& page_;
  const textpos::CharacterIndex& characters_;
  const Selection& selection_;
  EditFailures& failures_;
  std::unique_ptr<AccessibilitySink> sink_ = std::make_unique<AccessibilitySink>();
  bool toldSelection_ = false;  // a selection was there when the caret was last told
};

}  // namespace ui::qt
