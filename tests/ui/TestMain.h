#pragma once

#include "TestTimes.h"
#include "ui/Application.h"

// Runs a Qt Test class with the program's own application object and title.
#define TARNWICK_TEST_MAIN(TestClass)                \
  int main(int argc, char** argv) {                  \
    Application->Initialize();                       \
    Application->SetTitle("Tarnwick");               \
    int status = 0;                                  \
    {                                                \
      TestClass test;                                \
      status = tarnwick_test::Run(test, argc, argv); \
    }                                                \
    Application->Shutdown();                         \
    return status;                                   \
  }
