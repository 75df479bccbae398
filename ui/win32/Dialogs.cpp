#include "ui/Dialogs.h"

#include <algorithm>
#include <string>
#include <vector>

#include "common/FileDialogStart.h"
#include "sys/Memory.h"
#include "ui/win32/LongNameGuard.h"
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
  // Explorer-style dialogs. The current folder stays what it was: the folder a dialog starts
  // in is kept apart, and given to each dialog.
  DWORD flags = OFN_EXPLORER | OFN_NOCHANGEDIR;
  if (options.contains(TOpenOption::ofHideReadOnly)) flags |= OFN_HIDEREADONLY;
  if (options.contains(TOpenOption::ofEnableSizing)) flags |= OFN_ENABLESIZING;
  if (options.contains(TOpenOption::ofOverwritePrompt)) flags |= OFN_OVERWRITEPROMPT;
  if (options.contains(TOpenOption::ofFileMustExist)) flags |= OFN_FILEMUSTEXIST;
  return flags;
}

// Wine's system library names its version; Windows' has no such function.
bool RunsUnderWine() {
  const HMODULE system = GetModuleHandleA("ntdll.dll");
  return system && GetProcAddress(system, "wine_get_version");
}

bool Run(TOpenDialog& settings, bool save) {
  const std::string filter = SystemFilter(settings.Filter);
  // The system adds the extension itself; a wildcard in it is the system's matter.
  std::string extension = settings.DefaultExt;
  if (!extension.empty() && extension.front() == '.') extension.erase(0, 1);
  const ui::FileDialogStart start = ui::StartOf(settings, [](const std::string& folder) {
    const DWORD attributes = GetFileAttributesA(folder.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  });
  std::string folder = start.folder;
  if (folder.empty()) {
    // The working folder, named: without one the system may choose a folder of its own.
    folder.resize(MAX_PATH);
    const DWORD length = GetCurrentDirectoryA(static_cast<DWORD>(folder.size()), folder.data());
    folder.resize(length < folder.size() ? length : 0);
  }
  // The dialog offers the name kept from before, in the folder it starts in.
  std::vector<char> file(kFileBufferSize, '\0');
  std::copy_n(start.name.begin(), std::min(start.name.size(), file.size() - 1), file.begin());

  OPENFILENAMEA dialog{};
  dialog.lStructSize = sizeof dialog;
  dialog.hwndOwner = GetActiveWindow();
  dialog.lpstrFilter = settings.Filter.empty() ? nullptr : filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = file.data();
  dialog.nMaxFile = static_cast<DWORD>(file.size());
  dialog.lpstrInitialDir = folder.empty() ? nullptr : folder.c_str();
  dialog.lpstrDefExt = extension.empty() ? nullptr : extension.c_str();
  dialog.Flags = SystemFlags(settings.Options);
  // Under Wine a path longer than the dialog holds is refused in it, which stays open. Windows'
  // own dialog refuses it itself, and a watched dialog would lose its current look there.
  ui::win32::LongNameGuard guard(settings.Filter, extension);
  if (RunsUnderWine()) guard.WatchOver(dialog);

  BOOL accepted = FALSE;
  {
    // The system's dialog starts threads and loads the shell: the room set aside is theirs.
    const sys::ReserveGivenBack room;
    accepted = save ? GetSaveFileNameA(&dialog) : GetOpenFileNameA(&dialog);
  }
  if (!accepted) return false;
  ui::Accepted(settings, file.data());
  return true;
}

}  // namespace

bool TOpenDialog::Execute() { return Run(*this, false); }

bool TSaveDialog::Execute() { return Run(*this, true); }
