/*
 * Decides where a file dialog opens and remembers where the last one ended. StartOf picks the
 * folder and file name before a dialog shows, and Accepted stores the chosen path afterwards. The
 * remembered folder is shared by all dialogs, so a file accepted in one moves the start of the
 * next. SplitPath serves both steps.
 */
#include "ui/Dialogs.h"

#include "common/ClassRegistry.h"
#include "common/FileDialogStart.h"

namespace ui {

namespace {

// The folder of the last file accepted by any file dialog; empty before the first.
std::string& LastFolder() {
  static std::string folder;
  return folder;
}

bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

}  // namespace

std::pair<std::string, std::string> SplitPath(const std::string& path) {
  // Ends up just past the last separator, or at 0 when the path has none.
  std::size_t cut = path.size();
  while (cut > 0 && !IsSeparator(path[cut - 1])) --cut;
#ifdef _WIN32
  // A drive without a separator is a folder of its own: "C:b.txt" gives "C:" and "b.txt".
  if (cut == 0 && path.size() >= 2 && path[1] == ':') return {path.substr(0, 2), path.substr(2)};
  // A root keeps its separator, as "C:" alone would mean the drive's current folder. So "C:\b.txt"
  // gives "C:\", while "C:\a\b.txt" gives "C:\a".
  const bool root = cut == 1 || (cut == 3 && path[1] == ':');
#else
  const bool root = cut == 1;
#endif
  if (cut == 0) return {{}, path};
  return {path.substr(0, root ? cut : cut - 1), path.substr(cut)};
}

FileDialogStart StartOf(const TOpenDialog& dialog,
                        const std::function<bool(const std::string&)>& isFolder) {
  auto [ownFolder, name] = SplitPath(dialog.FileName);
  const std::string& last = LastFolder();
  // The last accepted folder wins over the one in FileName. Either is passed over when isFolder
  // denies it, for instance after it was deleted, and an empty folder is returned when neither
  // will do. The name comes from FileName in every case.
  if (!last.empty() && isFolder(last)) return {last, name};
  if (!ownFolder.empty() && isFolder(ownFolder)) return {ownFolder, name};
  return {{}, name};
}

void Accepted(TOpenDialog& dialog, std::string path) {
  // Split before the move below, which leaves path without its text.
  std::string folder = SplitPath(path).first;
  dialog.FileName = std::move(path);
  // A bare file name has no folder and leaves the remembered one alone.
  if (!folder.empty()) LastFolder() = std::move(folder);
}

void ForgetAcceptedFolder() { LastFolder().clear(); }

}  // namespace ui

namespace ui::registry {

void RegisterDialogs(Registry& registry) {
  // Registered without a base, so a dialog has none of a control's properties, such as Left or
  // Hint.
  registry.Register(TOpenDialog::kClassName, {}, [] { return std::make_unique<TOpenDialog>(); },
                    {
                        {"Filter", For<TOpenDialog>([](TOpenDialog& d, auto& p, auto& ctx) {
                           d.Filter = String(p, ctx);
                         })},
                        {"DefaultExt", For<TOpenDialog>([](TOpenDialog& d, auto& p, auto& ctx) {
                           d.DefaultExt = String(p, ctx);
                         })},
                        {"FileName", For<TOpenDialog>([](TOpenDialog& d, auto& p, auto& ctx) {
                           d.FileName = String(p, ctx);
                         })},
                        {"Options", For<TOpenDialog>([](TOpenDialog& d, auto& p, auto& ctx) {
                           static const Names<TOpenOption> kOptions{
                               {"ofHideReadOnly", TOpenOption::ofHideReadOnly},
                               {"ofEnableSizing", TOpenOption::ofEnableSizing},
                               {"ofOverwritePrompt", TOpenOption::ofOverwritePrompt},
                               {"ofFileMustExist", TOpenOption::ofFileMustExist}};
                           d.Options = SetOf(p, ctx, kOptions);
                         })},
                    });
  // Has no setters of its own and finds all four through TOpenDialog, which therefore has to be
  // registered first.
  registry.Register(TSaveDialog::kClassName, TOpenDialog::kClassName,
                    [] { return std::make_unique<TSaveDialog>(); }, {});
}

}  // namespace ui::registry
