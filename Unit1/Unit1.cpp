#include "Unit1.h"

TForm1* Form1 = nullptr;

TForm1::TForm1() {
  LoadFromDescription(kUnit1Form, "Unit1.form");
  GroupBox1 = Component<TGroupBox>("GroupBox1");
  GroupBox2 = Component<TGroupBox>("GroupBox2");
  GroupBox3 = Component<TGroupBox>("GroupBox3");
  Memo1 = Component<TMemo>("Memo1");
  Edit1 = Component<TEdit>("Edit1");
  Button1 = Component<TButton>("Button1");
  Button2 = Component<TButton>("Button2");
  OpenDialog1 = Component<TOpenDialog>("OpenDialog1");
  Button3 = Component<TButton>("Button3");
  SaveDialog1 = Component<TSaveDialog>("SaveDialog1");
}

TNotifyEvent TForm1::FindHandler(std::string_view name) {
  static constexpr THandler<TForm1> kHandlers[] = {
      {"Button2Click", &TForm1::Button2Click}, {"Button1Click", &TForm1::Button1Click},
      {"Button3Click", &TForm1::Button3Click}, {"Memo1Change", &TForm1::Memo1Change},
      {"FormCreate", &TForm1::FormCreate},
  };
  return Bind(this, kHandlers, name);
}

// "Save As": writing the text to a file arrives with the file commands.
void TForm1::Button2Click(TObject*) {}

// "...": loading a file arrives with the file commands.
void TForm1::Button1Click(TObject*) {}

// "CLR": back to the Empty state. The buttons are set here, not left to Memo1Change.
void TForm1::Button3Click(TObject*) {
  Button1->SetEnabled(true);
  Button2->SetEnabled(false);
  Button3->SetEnabled(false);
  Edit1->SetText({});
  Memo1->Clear();
}

// Empty: only loading is possible; Filled: saving and clearing, not loading.
void TForm1::Memo1Change(TObject*) {
  const bool filled = !Memo1->IsEmpty();
  Button1->SetEnabled(!filled);
  Button2->SetEnabled(filled);
  Button3->SetEnabled(filled);
}

// Runs once the window and its controls exist, before it is shown.
void TForm1::FormCreate(TObject*) {}
