#pragma once

#include <functional>
#include <string>
#include <utility>

#include "ui/Dialogs.h"

// Where the file dialogs start, the same for both back ends. Accepting a file in either dialog
// makes its folder the one that both start in from then on, as the system's current folder
// does where accepting a file moves it there; a cancel changes nothing. The working folder
// itself is never moved.
namespace ui {

struct FileDialogStart {
  std::string folder;  // empty: the working folder
  std::string name;    // the name offered, without a folder when `folder` is set
};

// The folder of the last file accepted, when `isFolder` still finds it; else the folder of
// the dialog's own file name when it names one that `isFolder` finds; else the working folder.
FileDialogStart StartOf(const TOpenDialog& dialog,
                        const std::function<bool(const std::string&)>& isFolder);

// `path`, just accepted, becomes the dialog's file name, and its folder where every file
// dialog starts.
void Accepted(TOpenDialog& dialog, std::string path);

// Forgets the folder of the last file accepted: the dialogs start as they do before the first.
void ForgetAcceptedFolder();

// `path` split after its last separator ('/', and on Windows also '\\' and a drive's ':'):
// the folder, which keeps the separator when it is a root ("/", "C:\"), and the name.
std::pair<std::string, std::string> SplitPath(const std::string& path);

}  // namespace ui
