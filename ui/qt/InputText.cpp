#include "InputText.h"

namespace ui::qt {

std::string BytesFromInput(QStringView input, const text::CodePage& page) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(input.size()));
  for (qsizetype i = 0; i < input.size(); ++i) {
    const QChar c = input[i];
    if (c == u'\r' || c == u'\n') {
      bytes += "\r\n";
      if (c == u'\r' && i + 1 < input.size() && input[i + 1] == u'\n') ++i;
      continue;
    }
    char32_t codePoint = c.unicode();
    if (c.isHighSurrogate() && i + 1 < input.size() && input[i + 1].isLowSurrogate()) {
      codePoint = QChar::surrogateToUcs4(c, input[i + 1]);
      ++i;
    } else if (c.isSurrogate()) {
      bytes += '?';
      continue;
    }
    if (!page.Encode(codePoint, bytes)) bytes += '?';
  }
  return bytes;
}

QString TextForClipboard(std::string_view bytes, const text::CodePage& page) {
  QString out;
  out.reserve(static_cast<qsizetype>(bytes.size()));
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (bytes.substr(at, 2) == "\r\n") {
      out += u'\n';
      at += 2;
      continue;
    }
    const text::CodePage::Decoded decoded = page.Decode(bytes.substr(at));
    if (decoded.length == 0) {
      out += QChar(QChar::ReplacementCharacter);
      ++at;
      continue;
    }
    // Unit by unit: a U+FEFF made into a string on its own would be dropped as a byte order
    // mark.
    if (QChar::requiresSurrogates(decoded.codePoint)) {
      out += QChar(QChar::highSurrogate(decoded.codePoint));
      out += QChar(QChar::lowSurrogate(decoded.codePoint));
    } else {
      out += QChar(static_cast<char16_t>(decoded.codePoint));
    }
    at += decoded.length;
  }
  return out;
}

}  // namespace ui::qt
