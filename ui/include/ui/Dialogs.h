#pragma once

#include <set>
#include <string>

#include "ui/Component.h"

enum class TOpenOption { ofHideReadOnly, ofEnableSizing, ofOverwritePrompt, ofFileMustExist };

// A file dialog's settings. It keeps the full path of the last file accepted in it as its
// file name.
class TOpenDialog : public TComponent {
 public:
  static constexpr std::string_view kClassName = "TOpenDialog";
  std::string_view ClassName() const override { return kClassName; }

  // "label|pattern" pairs, each part separated by a vertical bar.
  std::string Filter;
  // Applied by the dialog to a name typed without an extension.
  std::string DefaultExt;
  std::string FileName;
  std::set<TOpenOption> Options;
};

class TSaveDialog : public TOpenDialog {
 public:
  static constexpr std::string_view kClassName = "TSaveDialog";
  std::string_view ClassName() const override { return kClassName; }
};
