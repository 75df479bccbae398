// The program's entry: application, title, main window, event loop.
#include <exception>

#include "Unit1.h"
#include "ui/Application.h"

int main() {
  int status = 0;
  try {
    Application->Initialize();
    Application->SetTitle("Tarnwick");
    Application->CreateForm(Form1);
    Application->Run();
  } catch (const std::exception& failure) {
    // Only a damaged build gets here: its window description cannot be read.
    Application->ShowException(failure);
    Application->Shutdown();
    status = 1;
  }
  // Here, not in a static destructor: an exit from inside the event loop never gets here.
  delete Application;
  Application = nullptr;
  return status;
}
