/*
 * Prepares the texts of failure reports.
 */
#include "text/ReportText.h"

#include "text/CodePage.h"

namespace text {

std::string ReportText(std::string_view message) {
  std::string text(message);
  // Compared as unsigned, so that a last byte above 0x7F counts as greater than '.'.
  if (!text.empty() && static_cast<unsigned char>(text.back()) > '.') text += '.';
  return text;
}

std::string TextTooLargeForMemo() { return FromUtf8("Le texte dépasse la capacité du mémo"); }

}  // namespace text
