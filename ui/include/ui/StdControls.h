#pragma once

#include <cstddef>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "text/CodePage.h"
#include "ui/Control.h"

// A framed box with a caption that groups controls.
class TGroupBox : public TWinControl {
 public:
  TGroupBox();
  static constexpr std::string_view kClassName = "TGroupBox";
  std::string_view ClassName() const override { return kClassName; }

  std::string Caption() const;
  void SetCaption(std::string_view caption);
};

// A single-line edit. Its height follows its font once it is loaded (AutoSize): the font's
// text height plus 8 pixels, top edge kept.
class TEdit : public TWinControl {
 public:
  TEdit();
  static constexpr std::string_view kClassName = "TEdit";
  std::string_view ClassName() const override { return kClassName; }

  // Bytes in the system's code page.
  std::string Text() const;
  void SetText(std::string_view text);

  void SetAutoSize(bool autoSize) { autoSize_ = autoSize; }
  void Loaded() override;

 private:
  bool autoSize_ = true;
};

// A push button. Enter and Space press it only while it has the focus.
class TButton : public TWinControl {
 public:
  TButton();
  static constexpr std::string_view kClassName = "TButton";
  std::string_view ClassName() const override { return kClassName; }

  std::string Caption() const;
  void SetCaption(std::string_view caption);

  TNotifyEvent OnClick;
  // Presses the button as the user does: nothing happens while it is disabled.
  void Click();

 private:
  // What a press of the button does, the user's or Click's.
  void Pressed();
};

enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// A multi-line text area. Its text is the configuration text: bytes in the system's code
// page, lines separated by CR LF; every byte string comes back exactly as it was set.
class TMemo : public TWinControl {
 public:
  TMemo();
  static constexpr std::string_view kClassName = "TMemo";
  std::string_view ClassName() const override { return kClassName; }

  // The largest text the memo holds, in bytes. Its buffer numbers bytes with 64-bit offsets,
  // so the bound is the string that holds the text: no object, a std::string included, can be
  // larger than PTRDIFF_MAX bytes, a bound that is the same with every standard library
  // (max_size() is not). On Windows the edit window holds at most 2^31 - 2 characters, and
  // no byte becomes more than one of them: a longer text is refused there, whatever this says.
  static constexpr std::size_t kMaxCapacity =
      static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max());

  std::size_t Capacity() const { return capacity_; }
  // Lowers (or restores) the capacity, for tests; never above kMaxCapacity.
  void SetCapacity(std::size_t capacity);

  // The whole text: one copy.
  std::string Text() const;
  // The whole text as the runs of bytes it is held in, in order, without a copy where the
  // memo holds it so; the views stay valid until the text changes or is read again.
  std::vector<std::string_view> TextPieces() const;
  // Replaces the whole text; OnChange follows exactly once. A text above the capacity, or one
  // there is no memory for, is refused: false, and nothing changes. This one copies the text
  // once; the other adopts the string's bytes without a copy.
  bool SetText(std::string_view text);
  bool SetText(std::string&& text) { return SetText(std::move(text), text::SystemCodePage()); }
  bool SetText(const char* text) { return SetText(std::string_view(text)); }
  // The same for a text whose bytes are in `page`: the memo shows them in it, and what the
  // user types goes in in it. The other forms take the system's page.
  bool SetText(std::string&& text, const text::CodePage& page);
  // The page of the text now.
  const text::CodePage& Page() const;
  void Clear() { SetText(std::string()); }
  // True when the text has no character at all; does not read the text.
  bool IsEmpty() const;

  bool WordWrap() const;
  void SetWordWrap(bool wrap);
  TScrollStyle ScrollBars() const;
  void SetScrollBars(TScrollStyle style);
  bool WantReturns() const { return wantReturns_; }
  void SetWantReturns(bool want);
  bool WantTabs() const;
  void SetWantTabs(bool want);
  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);

  // Raised after every change of the text: each edit by the user and each SetText.
  TNotifyEvent OnChange;
  void Change();

  // Raised when a file is dropped onto the memo; DroppedFile() names it. A drop is taken only
  // while the memo is empty and the event has a handler, and only of one file of this machine
  // (text/uri-list, as file managers offer it) that is not a folder; any other drop of
  // addresses is refused, and an address never becomes text.
  TNotifyEvent OnDropFiles;
  const std::string& DroppedFile() const { return droppedFile_; }
  bool TakesDroppedFiles(std::string_view uriList) const;
  // Raises OnDropFiles when the memo takes the drop (the back end calls it once the drop is
  // over, so that the handler's boxes do not hold the other program's drag).
  void DropFiles(std::string_view uriList);

 private:
  std::string droppedFile_;
  bool wantReturns_ = true;
  std::size_t capacity_ = kMaxCapacity;
};
