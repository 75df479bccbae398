#pragma once

#include <set>
#include <string>

#include "ui/Component.h"

enum class TOpenOption { ofHideReadOnly, ofEnableSizing, ofOverwritePrompt, ofFileMustExist };

// A file dialog. It keeps the full path of the last file accepted in it as its file name,
// whose name it offers the next time; cancelling leaves the file name as it was. Every file
// dialog starts in the folder of the last file accepted by any of them.
class TOpenDialog : public TComponent {
 public:
  static constexpr std::string_view kClassName = "TOpenDialog";
  std::string_view ClassName() const override { return kClassName; }

  // Shows the dialog modally; true when the user accepted a file, now in FileName.
  virtual bool Execute();

  // "label|pattern" pairs, each part separated by a vertical bar.
  std::string Filter;
  // Applied by the dialog to a name typed without an extension. A wildcard in it makes it a
  // pattern: only the part before the wildcard is ever added to a name.
  std::string DefaultExt;
  // A path as the system spells it: bytes, not necessarily valid text.
  std::string FileName;
  std::set<TOpenOption> Options;
};

class TSaveDialog : public TOpenDialog {
 public:
  static constexpr std::string_view kClassName = "TSaveDialog";
  std::string_view ClassName() const override { return kClassName; }

  bool Execute() override;
};
