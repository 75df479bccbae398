#include "InputText.h"

#include <algorithm>

#include "text/CharacterRule.h"

namespace ui::qt {

QString PlainText(std::string_view bytes, const text::CodePage& page, MarkText marks) {
  // Written in place. In UTF-8 the units so far never outnumber the bytes read, so one unit
  // more than the bytes leaves room for a pair at the last byte and the string never grows; a
  // page where a byte gives more units grows it as it goes.
  QString out(static_cast<qsizetype>(bytes.size()) + 1, Qt::Uninitialized);
  QChar* units = out.data();
  qsizetype used = 0;
  const auto put = [&](char16_t unit) { units[used++] = QChar(unit); };
  const text::CharacterRule rule(page);
  const bool replaceMarks = marks == MarkText::kReplacement;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (used + 2 > out.size()) {
      out.resize(std::max(out.size() * 2, used + 2));
      units = out.data();
    }
    const text::Character character = rule.At(bytes.substr(at));
    at += character.length;
    const char32_t c = replaceMarks && character.kind == text::Character::Kind::kControl
                           ? U'\uFFFD'
                           : character.codePoint;
    if (QChar::requiresSurrogates(c)) {
      put(QChar::highSurrogate(c));
      put(QChar::lowSurrogate(c));
    } else {
      put(static_cast<char16_t>(c));
    }
  }
  out.resize(used);
  return out;
}

}  // namespace ui::qt
