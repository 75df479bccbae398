#pragma once

#include <string>
#include <string_view>

namespace text {

// The text that the failure report shows for a failure's message: a full stop is appended
// when the message is not empty and its last character's code is greater than that of '.'.
std::string ReportText(std::string_view message);

}  // namespace text
