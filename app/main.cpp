// The program's entry: application, title, main window, event loop.
#include <exception>

#include "Unit1.h"
#include "ui/Application.h"

int main() {
  try {
    Application->Initialize();
    Application->SetTitle("Tarnwick");
    Application->CreateForm(Form1);
    Application->Run();
  } catch (const std::exception& failure) {
    // Only a damaged build gets here: its window description cannot be read.
    Application->ShowException(failure);
    Application->Shutdown();
    return 1;
  }
  return 0;
}
