#pragma once

// Texts that the load and save tests are made of, on Linux and on Windows alike: standard
// C++ only.
#include <string>
#include <string_view>

// Every byte value, NUL included, with CR LF after every sixteenth: a lone CR or LF would be
// made a line break by a load.
inline std::string EveryByte() {
  std::string bytes;
  for (int b = 0; b < 256; ++b) {
    if (b == '\r' || b == '\n') continue;
    bytes.push_back(static_cast<char>(b));
    if (b % 16 == 0) bytes += "\r\n";
  }
  return bytes;
}

// A text of LF line ends with a CR put before each LF, as a load makes them.
inline std::string WithCrLf(std::string_view lf) {
  std::string crLf;
  crLf.reserve(lf.size() + lf.size() / 8);
  for (const char byte : lf) {
    if (byte == '\n') crLf += '\r';
    crLf += byte;
  }
  return crLf;
}
