#pragma once

#include <string>
#include <string_view>

#include "text/CodePage.h"

// A double-byte page made up for the tests, laid out as the system's East Asian pages are:
// bytes 0x81 to 0xFE lead a pair whose second byte is 0x40 to 0x7E or 0x80 to 0xFE; 0x80 is
// the euro sign alone, 0xFF is nothing. A pair after 0xFE reads beyond U+FFFF, so that two
// bytes can take two UTF-16 units; every other pair is in U+4E00 to U+CAFE.
class DoubleBytePage final : public text::CodePage {
 public:
  Decoded Decode(std::string_view bytes) const override {
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) return {lead, 1};
    if (lead == 0x80) return {U'\u20AC', 1};
    if (!IsLeadByte(lead) || bytes.size() < 2) return {0, 0};
    const auto second = static_cast<unsigned char>(bytes[1]);
    if (second < 0x40 || second == 0x7F || second == 0xFF) return {0, 0};
    if (lead == 0xFE) return {char32_t{0x20000} + second, 2};
    return {char32_t{0x4E00} + char32_t(lead - 0x81) * 256 + second, 2};
  }
  // Only read in the tests.
  bool Encode(char32_t, std::string&) const override { return false; }
  bool IsLeadByte(unsigned char byte) const override { return byte >= 0x81 && byte <= 0xFE; }
};
