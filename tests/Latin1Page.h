#pragma once

#include <string>
#include <string_view>

#include "text/CodePage.h"

// Latin-1: every code point below 256 is its own byte, the C1 controls included; nothing
// else is in it. A page other than UTF-8, for the tests of what depends on the page.
class Latin1Page final : public text::CodePage {
 public:
  Decoded Decode(std::string_view bytes) const override {
    return {static_cast<unsigned char>(bytes[0]), 1};
  }
  bool Encode(char32_t codePoint, std::string& out) const override {
    if (codePoint > 0xFF) return false;
    out.push_back(static_cast<char>(codePoint));
    return true;
  }
  bool IsLeadByte(unsigned char) const override { return false; }
};
