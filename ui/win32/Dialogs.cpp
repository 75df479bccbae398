#include "ui/Dialogs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "ui/win32/Peer.h"
// After windows.h, which it needs.
#include <commdlg.h>

namespace {

// Room for a long path, or for several names of a multiple selection.
constexpr std::size_t kFileBufferSize = 32768;

// "label|pattern|label|pattern" as the system takes it: each part ended by a NUL, and the
// list by one more.
std::string SystemFilter(const std::string& filter) {
  std::string parts = filter;
  std::replace(parts.begin(), parts.end(), '|', '\0');
  parts.append(2, '\0');
  return parts;
}

DWORD SystemFlags(const std::set<TOpenOption>& options) {
  // Explorer-style dialogs; the current folder stays what it was.
  DWORD flags = OFN_EXPLORER | OFN_NOCHANGEDIR;
  if (options.contains(TOpenOption::ofHideReadOnly)) flags |= OFN_HIDEREADONLY;
  if (options.contains(TOpenOption::ofEnableSizing)) flags |= OFN_ENABLESIZING;
  if (options.contains(TOpenOption::ofOverwritePrompt)) flags |= OFN_OVERWRITEPROMPT;
  if (options.contains(TOpenOption::ofFileMustExist)) flags |= OFN_FILEMUSTEXIST;
  return flags;
}

bool Run(TOpenDialog& settings, bool save) {
  const std::string filter = SystemFilter(settings.Filter);
  // The system adds the extension itself; a wildcard in it is the system's matter.
  std::string extension = settings.DefaultExt;
  if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
  // The dialog starts on the file name kept from before.
  std::vector<char> file(kFileBufferSize, '\0');
  std::copy_n(settings.FileName.begin(), std::min(settings.FileName.size(), file.size() - 1),
              file.begin());

  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = GetActiveWindow();
  dialog.lpstrFilter = settings.Filter.empty() ? nullptr : filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  dialog.Flags = SystemFlags(settings.Options);

  const BOOL accepted = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
  if (!accepted) return false;
  settings.FileName = file.data();
  return true;
}

}  // namespace

bool TOpenDialog::Execute() { return Run(*this, false); }

bool TSaveDialog::Execute() { return Run(*this, true); }
