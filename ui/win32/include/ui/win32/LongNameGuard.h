#pragma once

#include <cstddef>
#include <string>

#include "ui/win32/Peer.h"
// After windows.h, which it needs.
#include <commdlg.h>

namespace ui::win32 {

// Wine's file dialogs build the full path of the name typed in them in room for MAX_PATH
// characters on the stack, its final NUL included, without a check: a longer path overruns
// that room and ends the program with the user's text. The guard sees the name before the
// dialog does, and refuses one whose path would not fit with the system's own text for a name
// too long; the dialog stays open with the name as typed. Windows' ANSI file calls take no
// longer path either.
class LongNameGuard {
 public:
  // `filter` and `extension` as the dialog is given them: the extension without its dot,
  // empty for none.
  LongNameGuard(const std::string& filter, const std::string& extension);
  LongNameGuard(const LongNameGuard&) = delete;
  LongNameGuard& operator=(const LongNameGuard&) = delete;

  // Watches the dialog that `dialog` describes; the guard outlives the dialog's call.
  void WatchOver(OPENFILENAMEA& dialog);

 private:
  static UINT_PTR CALLBACK Hook(HWND child, UINT message, WPARAM wParam, LPARAM lParam);
  static LRESULT CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                                     UINT_PTR id, DWORD_PTR guard);
  bool TooLong(HWND dialog) const noexcept;

  // Characters the dialog may add to a name without an extension: a dot and the extension.
  std::size_t extensionRoom_;
};

}  // namespace ui::win32
