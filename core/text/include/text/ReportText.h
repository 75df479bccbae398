#pragma once

#include <string>
#include <string_view>

namespace text {

// The text that the failure report shows for a failure's message: a full stop is appended
// when the message is not empty and its last character's code is greater than that of '.'.
std::string ReportText(std::string_view message);

// "Le texte dépasse la capacité du mémo", in the system's code page: a text too large for the
// memo, or one there is no memory for.
std::string TextTooLargeForMemo();

}  // namespace text
