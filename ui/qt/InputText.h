#pragma once

#include <QString>
#include <string>
#include <string_view>

#include "text/CodePage.h"

// Text that comes in from the user (typed, pasted, dropped) and text that goes out to the
// clipboard.
namespace ui::qt {

// LF, CR and CR LF each become CR LF; a character the page cannot hold, and a lone
// surrogate, becomes '?'.
std::string BytesFromInput(QStringView input, const text::CodePage& page);

// The clipboard's form of the bytes: CR LF becomes LF, a byte that is no character of the
// page becomes U+FFFD; every other character is itself.
QString TextForClipboard(std::string_view bytes, const text::CodePage& page);

}  // namespace ui::qt
