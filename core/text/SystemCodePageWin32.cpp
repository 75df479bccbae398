#include "text/CodePage.h"

#include <windows.h>

#include <array>
#include <map>
#include <memory>
#include <mutex>

namespace text {

namespace {

bool IsHighSurrogate(wchar_t unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool IsLowSurrogate(wchar_t unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The system's ANSI code page, through the system's own conversions.
class AnsiPage final : public CodePage {
 public:
  explicit AnsiPage(UINT page) : page_(page) {
    // Single bytes are decoded once: most text is made of them.
    for (int value = 0; value < 256; ++value) {
      const auto byte = static_cast<unsigned char>(value);
      lead_[byte] = ::IsDBCSLeadByteEx(page_, byte);
      const char single = static_cast<char>(byte);
      if (!lead_[byte]) single_[byte] = Convert(std::string_view(&single, 1));
    }
  }

  Decoded Decode(std::string_view bytes) const override {
    const auto first = static_cast<unsigned char>(bytes[0]);
    if (!lead_[first]) return single_[first];
    // A lead byte alone is no character.
    if (bytes.size() < 2) return {0, 0};
    return Convert(bytes.substr(0, 2));
  }

  bool Encode(char32_t codePoint, std::string& out) const override {
    if ((codePoint >= 0xD800 && codePoint <= 0xDFFF) || codePoint > 0x10FFFF) return false;
    wchar_t units[2];
    int count = 1;
    if (codePoint < 0x10000) {
      units[0] = static_cast<wchar_t>(codePoint);
    } else {
      const char32_t offset = codePoint - 0x10000;
      units[0] = static_cast<wchar_t>(0xD800 + (offset >> 10));
      units[1] = static_cast<wchar_t>(0xDC00 + (offset & 0x3FF));
      count = 2;
    }
    char bytes[8];
    BOOL usedDefault = FALSE;
    // No best fit: a character the page lacks is refused, not replaced by a look-alike.
    const int length = ::WideCharToMultiByte(page_, WC_NO_BEST_FIT_CHARS, units, count, bytes,
                                             sizeof bytes, nullptr, &usedDefault);
    if (length <= 0 || usedDefault) return false;
    out.append(bytes, static_cast<std::size_t>(length));
    return true;
  }

  bool IsLeadByte(unsigned char byte) const override { return lead_[byte]; }

 private:
  // The one character of `bytes`. Some pages give two byte forms to one character and write
  // only one of them; the other is not taken as a character, so that its bytes are kept as
  // they are instead of coming back in the written form.
  Decoded Convert(std::string_view bytes) const {
    wchar_t units[4];
    const int count = ::MultiByteToWideChar(page_, MB_ERR_INVALID_CHARS, bytes.data(),
                                            static_cast<int>(bytes.size()), units, 4);
    char32_t codePoint = 0;
    if (count == 1 && !IsHighSurrogate(units[0]) && !IsLowSurrogate(units[0])) {
      codePoint = units[0];
    } else if (count == 2 && IsHighSurrogate(units[0]) && IsLowSurrogate(units[1])) {
      codePoint = 0x10000 + ((char32_t(units[0]) - 0xD800) << 10) + (char32_t(units[1]) - 0xDC00);
    } else {
      return {0, 0};
    }
    std::string back;
    if (!Encode(codePoint, back) || back != bytes) return {0, 0};
    return {codePoint, bytes.size()};
  }

  UINT page_;
  std::array<bool, 256> lead_{};
  std::array<Decoded, 256> single_{};
};

}  // namespace

const CodePage& WindowsCodePage(unsigned int page) {
  if (page == CP_UTF8) return Utf8();
  // Each page is read once and kept for the life of the program.
  static std::mutex lock;
  static std::map<unsigned int, std::unique_ptr<const AnsiPage>> pages;
  const std::lock_guard guard(lock);
  auto& entry = pages[page];
  if (!entry) entry = std::make_unique<const AnsiPage>(page);
  return *entry;
}

const CodePage& SystemCodePage() {
  static const CodePage& page = WindowsCodePage(::GetACP());
  return page;
}

}  // namespace text
