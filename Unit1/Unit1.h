#pragma once

#include <string>
#include <string_view>

#include "ui/Dialogs.h"
#include "ui/Form.h"
#include "ui/StdControls.h"

// The editor's main window. Its layout lives in its stored description; this class holds
// references to the controls and the handlers that the description binds.
class TForm1 : public TForm {
 public:
  static constexpr std::string_view kClassName = "TForm1";
  std::string_view ClassName() const override { return kClassName; }

  TForm1();

  TGroupBox* GroupBox1;
  TGroupBox* GroupBox2;
  TGroupBox* GroupBox3;
  TMemo* Memo1;
  TEdit* Edit1;
  TButton* Button1;
  TButton* Button2;
  TOpenDialog* OpenDialog1;
  TButton* Button3;
  TSaveDialog* SaveDialog1;

  void Button2Click(TObject* Sender);
  void Button1Click(TObject* Sender);
  void Button3Click(TObject* Sender);
  void Memo1Change(TObject* Sender);
  void FormCreate(TObject* Sender);
  void Memo1DropFiles(TObject* Sender);

  // The configuration file at `path` into the text area, and the text area into it. They
  // throw the text of their failure.
  void Load(const std::string& path);
  void Save(const std::string& path);

 private:
  TNotifyEvent FindHandler(std::string_view name) override;
};

extern TForm1* Form1;

// The stored description of TForm1, built into the program.
extern const std::string_view kUnit1Form;
