/*
 * Owns the forms and the toolkit from start to exit: the first form added becomes the main one,
 * and Run shows it until it closes, then calls Shutdown.
 */
#include "ui/Application.h"

#include "common/BackEnd.h"

// Made before main and never destroyed by a static destructor (see Application.h).
TApplication* Application = new TApplication;

TApplication::TApplication() = default;

TApplication::~TApplication() { Shutdown(); }

void TApplication::SetTitle(std::string title) {
  title_ = std::move(title);
  if (toolkit_) ui::backend::ShowTitle(title_);
}

void TApplication::AddForm(std::unique_ptr<TForm> form) {
  TForm* added = InsertComponent(std::move(form));
  if (!mainForm_) mainForm_ = added;
}

void TApplication::Run() {
  if (mainForm_) ui::backend::RunMainForm(*mainForm_);
  Shutdown();
}

void TApplication::Shutdown() {
  // Forms go before the toolkit, since every control's destructor still calls
  // ui::backend::Release.
  DestroyComponents();
  mainForm_ = nullptr;
  toolkit_.reset();
}
