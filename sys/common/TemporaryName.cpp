#include "common/TemporaryName.h"

namespace sys {

std::string TemporaryName(std::string_view folder, std::string_view name, std::string_view suffix) {
  std::string hidden = ".";
  hidden.append(name).append(".").append(suffix);
  if (hidden.size() > kLongestFileName) hidden = std::string(".tarnwick.").append(suffix);
  return std::string(folder).append(hidden);
}

}  // namespace sys
