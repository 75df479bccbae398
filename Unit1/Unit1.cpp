#include "Unit1.h"

#include <new>
#include <stdexcept>
#include <utility>

#include "cfgfile/ConfigFile.h"
#include "cfgfile/Messages.h"
#include "guard/InstanceGuard.h"
#include "sys/Memory.h"
#include "sys/Process.h"
#include "text/CodePage.h"
#include "ui/BusyCursor.h"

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
      {"FormCreate", &TForm1::FormCreate},     {"Memo1DropFiles", &TForm1::Memo1DropFiles},
  };
  return Bind(this, kHandlers, name);
}

// "Save As": the dialog asks before replacing a file; cancelling writes nothing.
void TForm1::Button2Click(TObject*) {
  if (SaveDialog1->Execute()) Save(SaveDialog1->FileName);
}

// "...": the path field shows the dialog's file name after a cancel too, but not after a
// failed load, which ends the handler.
void TForm1::Button1Click(TObject*) {
  if (OpenDialog1->Execute()) Load(OpenDialog1->FileName);
  Edit1->SetText(OpenDialog1->FileName);
}

// A file dropped onto the empty text area loads as "..." loads it, and the path field shows
// it; the open dialog keeps the last name accepted in it.
void TForm1::Memo1DropFiles(TObject*) {
  const std::string path = Memo1->DroppedFile();
  Load(path);
  Edit1->SetText(path);
}

// Declared in this order, the file closes after the text area draws again, and the busy
// pointer goes last, on every path. Memory running short anywhere on the way is the same
// failure as a text too large: the text area, the path field and the buttons stay as they were.
void TForm1::Load(const std::string& path) {
  const TBusyCursor busy;
  try {
    cfgfile::SourceFile file(path);
    TRedrawLock redraw(*Memo1);
    cfgfile::SourceFile::Text text = file.ReadText(Memo1->Capacity());
    // The same text is left alone, and raises no change. An empty memo needs no reading.
    if (Memo1->IsEmpty() ? text.bytes.empty()
                         : text.page == &Memo1->Page() && text.bytes == Memo1->Text())
      return;
    // The memo takes the bytes over as they are, in their page; its change event runs
    // Memo1Change once.
    if (!Memo1->SetText(std::move(text.bytes), *text.page))
      throw cfgfile::FileError(cfgfile::TooLargeForMemo());
  } catch (const std::bad_alloc&) {
    throw cfgfile::FileError(cfgfile::TooLargeForMemo());
  } catch (const std::length_error&) {
    throw cfgfile::FileError(cfgfile::TooLargeForMemo());
  }
}

// Saving is what the room set aside for short memory is kept for: the save may use it.
void TForm1::Save(const std::string& path) {
  const sys::ReserveGivenBack room;
  const TBusyCursor busy;
  cfgfile::Save(path, Memo1->TextPieces());
}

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

// Runs once the window and its controls exist, before it is shown: a second copy ends here,
// silently, with the last system error as its status.
void TForm1::FormCreate(TObject*) {
  const StartCheckLock lock;
  if (AnotherInstanceRunning()) sys::ExitProcess(sys::GetLastError());
}
