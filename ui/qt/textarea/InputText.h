#pragma once

#include <QString>
#include <QStringView>
#include <string>
#include <string_view>

#include "bridge/UserInput.h"
#include "text/CodePage.h"

// Text that comes in from the user (typed, pasted, dropped, composed) and text that goes out
// to the user as plain text (the clipboard, a drag, input methods, assistive technologies).
namespace ui::qt {

// The bridge's rules for the user's input, read in place.
inline std::string BytesFromInput(QStringView input, const text::CodePage& page) {
  return bridge::BytesFromInput(
      std::u16string_view(input.utf16(), static_cast<std::size_t>(input.size())), page);
}

// How a mark reads in the plain text: a control (C0, DEL, C1, but the tab), a line or paragraph
// separator, or a byte that is no character of the page. A byte order mark, drawn as a mark
// too, is always itself.
enum class MarkText {
  kItself,       // the character itself; an invalid byte, which has none, is U+FFFD
  kReplacement,  // U+FFFD: a NUL would end the text for a screen reader, and a lone line feed
                 // would break a line that is shown whole
};

// The plain text of `bytes` (which start at a character start), read by the page's character
// rule: CR LF becomes LF, a mark reads as `marks` says, every other character is itself, U+FEFF
// included. Every mode gives each character the units the rule gives it, which
// textpos::CharacterIndex counts.
QString PlainText(std::string_view bytes, const text::CodePage& page, MarkText marks);

}  // namespace ui::qt
