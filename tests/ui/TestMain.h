#pragma once

#include <QTest>

#include "ui/Application.h"

// Runs a Qt Test class with the program's own application object and title.
#define TARNWICK_TEST_MAIN(TestClass)           \
  int main(int argc, char** argv) {             \
    Application->Initialize();                  \
    Application->SetTitle("Tarnwick");          \
    int status = 0;                             \
    {                                           \
      TestClass test;                           \
      status = QTest::qExec(&test, argc, argv); \
    }                                           \
    Application->Shutdown();                    \
    return status;                              \
  }
