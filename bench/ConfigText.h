#pragma once

#include <cstddef>
#include <string>

// `size` bytes of key = value lines with CR LF breaks, as the benchmarks load and show them.
inline std::string ConfigText(std::size_t size) {
  std::string text;
  text.reserve(size + 64);
  for (unsigned line = 0; text.size() < size; ++line)
    text += "key_" + std::to_string(line) + " = some/path/to/a/value.txt\r\n";
  text.resize(size);
  return text;
}
