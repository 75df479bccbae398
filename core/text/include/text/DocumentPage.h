#pragma once

#include "text/CodePage.h"

namespace text {

// The page of the text that a view holds: the page its file was read in, or the system's for
// a new text. It stands for that page, so that the parts of the view that read the text keep
// one reference while the view takes texts of other pages. Set it only between texts: what
// was read of the text in the old page no longer holds.
class DocumentPage final : public CodePage {
 public:
  explicit DocumentPage(const CodePage& page) : CodePage(page.IsUtf8()), page_(&page.Resolved()) {}

  void Set(const CodePage& page) {
    page_ = &page.Resolved();
    SetUtf8(page_->IsUtf8());
  }

  Decoded Decode(std::string_view bytes) const override { return page_->Decode(bytes); }
  bool Encode(char32_t codePoint, std::string& out) const override {
    return page_->Encode(codePoint, out);
  }
  bool IsLeadByte(unsigned char byte) const override { return page_->IsLeadByte(byte); }
  const CodePage& Resolved() const override { return *page_; }

 private:
  const CodePage* page_;
};

}  // namespace text
