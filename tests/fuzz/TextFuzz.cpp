// Checks the rules of the configuration text on any bytes; any broken rule ends the run.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "cfgfile/LineBreaks.h"
#include "bridge/TextBridge.h"
#include "bridge/UserInput.h"

namespace {

void Require(bool holds) {
  if (!holds) __builtin_trap();
}

// Bytes or UTF-16 units.
template <typename Text>
bool OnlyCrLfBreaks(const Text& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && (i + 1 == text.size() || text[i + 1] != '\n')) return false;
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) return false;
  }
  return true;
}

// The text normalised in a string with room for every added byte, which is worked in place.
std::string InPlace(const std::string& text, const cfgfile::LeadBytes& leads) {
  std::string roomy;
  roomy.reserve(2 * text.size() + 1);
  roomy.assign(text);
  return cfgfile::NormaliseLineBreaks(std::move(roomy), leads);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);

  const cfgfile::LeadBytes none;
  const std::string once = cfgfile::NormaliseLineBreaks(bytes, none);
  Require(OnlyCrLfBreaks(once));
  Require(cfgfile::NormaliseLineBreaks(once, none) == once);
  Require(InPlace(bytes, none) == once);

  const cfgfile::LeadBytes shiftJis = cfgfile::LeadBytes::ShiftJis();
  const std::string onceShiftJis = cfgfile::NormaliseLineBreaks(bytes, shiftJis);
  Require(cfgfile::NormaliseLineBreaks(onceShiftJis, shiftJis) == onceShiftJis);
  Require(InPlace(bytes, shiftJis) == onceShiftJis);

  // A control sees no NUL and no line break but CR LF; the bytes come back whole.
  const std::u16string display = bridge::ToDisplay(bytes);
  Require(display.find(u'\0') == std::u16string::npos);
  Require(OnlyCrLfBreaks(display));
  Require(bridge::FromDisplay(display) == bytes);

  // The same input read as UTF-16: whatever the user gives, lines end in CR LF.
  std::u16string units(size / 2, u'\0');
  std::memcpy(units.data(), data, units.size() * 2);
  Require(OnlyCrLfBreaks(bridge::BytesFromInput(units, text::Utf8())));
  return 0;
}
