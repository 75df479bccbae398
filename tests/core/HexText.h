#pragma once

#include <cstdio>
#include <string>
#include <string_view>

// Bytes as hex, so that a failing comparison shows the byte that differs.
inline std::string Hex(std::string_view bytes) {
  std::string hex;
  char buffer[8];
  for (char byte : bytes) {
    std::snprintf(buffer, sizeof buffer, "%02X ", static_cast<unsigned char>(byte));
    hex += buffer;
  }
  return hex;
}
