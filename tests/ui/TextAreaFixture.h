#pragma once

#include <QObject>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "TextArea.h"

// The text area's tests: a text area alone in a window (with another field below it, when
// given), shown active with the focus in the text area, counting the changes it tells.
class TextAreaFixture : public QObject {
 protected:
  bool OpenWindow(QWidget* below = nullptr) {
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    area = new ui::qt::TextArea;
    layout->addWidget(area);
    if (below != nullptr) layout->addWidget(below);
    window->resize(400, 300);
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowExposed(window.get())) return false;
    area->setFocus();
    changes = 0;
    connect(area, &ui::qt::TextArea::changed, area, [this] { ++changes; });
    return true;
  }
  void CloseWindow() {
    window.reset();
    area = nullptr;
  }

  std::unique_ptr<QWidget> window;
  ui::qt::TextArea* area = nullptr;
  int changes = 0;
};
