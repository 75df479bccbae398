#include "ui/win32/LongNameGuard.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace ui::win32 {

namespace {

constexpr UINT_PTR kSubclassId = 1;

// The extension the dialog adds to a name without one: that of the pattern of the file type
// chosen (before a ';', when it has no wildcard), else the default one. Any type may be
// chosen, so the longest counts.
std::size_t ExtensionRoom(std::string_view filter, std::string_view extension) {
  // Without a default extension the dialog adds none.
  if (extension.empty()) return 0;
  std::size_t longest = filter.empty() ? extension.size() : 0;
  // "label|pattern|label|pattern": every second part is a pattern.
  for (std::size_t start = 0, index = 0; start < filter.size(); ++index) {
    const std::size_t bar = std::min(filter.find('|', start), filter.size());
    std::string_view pattern = filter.substr(start, bar - start);
    start = bar + 1;
    if (index % 2 == 0) continue;
    pattern = pattern.substr(0, pattern.find(';'));
    const std::size_t dot = pattern.rfind('.');
    const std::string_view own =
        dot == std::string_view::npos ? std::string_view() : pattern.substr(dot + 1);
    const bool usable = !own.empty() && own.find_first_of("*?") == std::string_view::npos;
    longest = std::max(longest, usable ? own.size() : extension.size());
  }
  return 1 + longest;
}

bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Whether the last part of `path` has an extension as the dialog finds one: a dot that no
// separator or space follows.
bool HasExtension(std::string_view path) {
  const std::size_t dot = path.rfind('.');
  return dot != std::string_view::npos && path.find_first_of("\\/ ", dot) == std::string_view::npos;
}

// The length of the path the dialog builds of `name` typed in a folder of `folderLength`
// characters: the name alone when it starts with a drive, after the folder's drive when it
// starts at a root, else after the folder and a backslash. Resolving "." and ".." only
// shortens it.
std::size_t BuiltLength(std::size_t folderLength, bool folderSeparated, std::string_view name) {
  if (name.size() >= 2 && IsLetter(name[0]) && name[1] == ':') return name.size();
  if (name.front() == '\\') return 2 + name.size();
  return folderLength + (folderSeparated ? 0 : 1) + name.size();
}

}  // namespace

LongNameGuard::LongNameGuard(const std::string& filter, const std::string& extension)
    : extensionRoom_(ExtensionRoom(filter, extension)) {}

void LongNameGuard::WatchOver(OPENFILENAMEA& dialog) {
  dialog.Flags |= OFN_ENABLEHOOK;
  dialog.lpfnHook = Hook;
  dialog.lCustData = reinterpret_cast<LPARAM>(this);
}

// The hook's window is a child of the dialog, which is given the watch.
UINT_PTR CALLBACK LongNameGuard::Hook(HWND child, UINT message, WPARAM, LPARAM lParam) {
  if (message == WM_INITDIALOG) {
    const auto* settings = reinterpret_cast<const OPENFILENAMEA*>(lParam);
    SetWindowSubclass(GetParent(child), DialogProc, kSubclassId,
                      static_cast<DWORD_PTR>(settings->lCustData));
  }
  return 0;
}

// OK, Enter in the name and a double click on a file all come as IDOK.
LRESULT CALLBACK LongNameGuard::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam,
                                           UINT_PTR, DWORD_PTR guard) {
  if (message == WM_COMMAND && LOWORD(wParam) == IDOK &&
      reinterpret_cast<const LongNameGuard*>(guard)->TooLong(dialog)) {
    char text[512] = {};
    char title[256] = {};
    FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                   ERROR_FILENAME_EXCED_RANGE, 0, text, sizeof text, nullptr);
    GetWindowTextA(dialog, title, sizeof title);
    MessageBoxA(dialog, text, title, MB_ICONWARNING | MB_OK);
    return 0;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(dialog, DialogProc, kSubclassId);
  return DefSubclassProc(dialog, message, wParam, lParam);
}

// Counted in the dialog's own bytes: no character takes fewer of them than of the dialog's
// UTF-16 units, so a path that fits here fits there.
bool LongNameGuard::TooLong(HWND dialog) const noexcept {
  // Sizes count the final NUL.
  const LRESULT nameSize = SendMessageA(dialog, CDM_GETSPEC, 0, 0);
  if (nameSize <= 1) return false;  // nothing typed: the dialog's own matter
  if (nameSize > MAX_PATH) return true;
  char name[MAX_PATH] = {};
  SendMessageA(dialog, CDM_GETSPEC, sizeof name, reinterpret_cast<LPARAM>(name));
  const std::string_view typed(name, std::strlen(name));
  if (typed.empty()) return false;
  // Where the dialog gives no path for its folder (Windows' own view of the computer or of the
  // network), a name typed there, which names no file anyway, is counted as in the longest.
  char folder[MAX_PATH] = {};
  const LRESULT folderSize =
      SendMessageA(dialog, CDM_GETFOLDERPATH, sizeof folder, reinterpret_cast<LPARAM>(folder));
  const bool known = folderSize > 1 && folderSize <= MAX_PATH;
  const std::size_t folderLength = known ? std::strlen(folder) : MAX_PATH - 1;
  const bool separated = known && folderLength > 0 && folder[folderLength - 1] == '\\';
  std::size_t length = BuiltLength(folderLength, separated, typed);
  if (!HasExtension(typed)) length += extensionRoom_;
  // The path and its NUL in MAX_PATH characters.
  return length >= MAX_PATH;
}

}  // namespace ui::win32
