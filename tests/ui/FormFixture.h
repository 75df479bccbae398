#pragma once

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <memory>

#include "Unit1.h"
#include "ui/qt/Peer.h"

// A fresh main window, created as the program creates it and shown active.
inline std::unique_ptr<TForm1> ShowMainWindow() {
  auto form = std::make_unique<TForm1>();
  form->AfterConstruction();
  form->Show();
  QWidget* window = ui::qt::Widget(*form);
  window->activateWindow();
  if (!QTest::qWaitForWindowActive(window)) return nullptr;
  return form;
}

// Which buttons are enabled: "...", "Save As", "CLR".
struct ButtonStates {
  bool load, save, clear;
  bool operator==(const ButtonStates&) const = default;
};

inline ButtonStates StatesOf(const TForm1& form) {
  return {form.Button1->Enabled(), form.Button2->Enabled(), form.Button3->Enabled()};
}

inline constexpr ButtonStates kEmpty{true, false, false};
inline constexpr ButtonStates kFilled{false, true, true};

namespace QTest {
template <>
inline char* toString(const ButtonStates& s) {
  return qstrdup(QByteArray("{load=") + (s.load ? "on" : "off") +
                 ", save=" + (s.save ? "on" : "off") + ", clear=" + (s.clear ? "on" : "off") + "}");
}
}  // namespace QTest
