#include "InputText.h"

#include <algorithm>

#include "LineText.h"

namespace ui::qt {

QString PlainText(std::string_view bytes, const text::CodePage& page, MarkText marks) {
  // Written in place. In UTF-8 the units so far never outnumber the bytes read, so one unit
  // more than the bytes leaves room for a pair at the last byte and the string never grows; a
  // page where a byte gives more units grows it as it goes.
  QString out(static_cast<qsizetype>(bytes.size()) + 1, Qt::Uninitialized);
  QChar* units = out.data();
  qsizetype used = 0;
  const auto put = [&](char16_t unit) { units[used++] = QChar(unit); };
  const bool utf8 = &page == &text::Utf8();
  const bool replaceMarks = marks == MarkText::kReplacement;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (used + 2 > out.size()) {
      out.resize(std::max(out.size() * 2, used + 2));
      units = out.data();
    }
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte == '\r' && at + 1 < bytes.size() && bytes[at + 1] == '\n') {
      put(u'\n');
      at += 2;
      continue;
    }
    // ASCII means itself in UTF-8, so the common case skips the page's decoder.
    const text::CodePage::Decoded decoded =
        utf8 && byte < 0x80 ? text::CodePage::Decoded{byte, 1} : page.Decode(bytes.substr(at));
    at += decoded.length == 0 ? 1 : decoded.length;
    if (decoded.length == 0 || (replaceMarks && IsMarkCharacter(decoded.codePoint))) {
      put(u'\uFFFD');
    } else if (QChar::requiresSurrogates(decoded.codePoint)) {
      put(QChar::highSurrogate(decoded.codePoint));
      put(QChar::lowSurrogate(decoded.codePoint));
    } else {
      put(static_cast<char16_t>(decoded.codePoint));
    }
  }
  out.resize(used);
  return out;
}

}  // namespace ui::qt
