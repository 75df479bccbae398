#pragma once

#include <QApplication>
#include <QTest>
#include <cstdlib>
#include <string>
#include <vector>

namespace tarnwick_test {

// The program's arguments, and when TARNWICK_TEST_TIMES names a folder, a JUnit report with
// each function's time written there besides the usual text: that is how slow functions are
// found on a busy machine.
inline std::vector<std::string> Arguments(int argc, char** argv) {
  std::vector<std::string> arguments(argv, argv + argc);
  const char* folder = std::getenv("TARNWICK_TEST_TIMES");
  if (folder && *folder && argc > 0) {
    std::string name = argv[0];
    name = name.substr(name.find_last_of('/') + 1);
    const char* scale = std::getenv("QT_SCALE_FACTOR");
    if (scale) name += std::string("-") + scale;
    arguments.insert(arguments.begin() + 1,
                     {"-o", "-,txt", "-o",
                      std::string(folder) + "/" + name + "-" +
                          std::to_string(QCoreApplication::applicationPid()) + ".xml,junitxml"});
  }
  return arguments;
}

inline int Run(QObject& test, int argc, char** argv) {
  std::vector<std::string> arguments = Arguments(argc, argv);
  std::vector<char*> pointers;
  for (std::string& argument : arguments) pointers.push_back(argument.data());
  return QTest::qExec(&test, int(pointers.size()), pointers.data());
}

}  // namespace tarnwick_test

// A widget's test with a plain application object, as QTEST_MAIN makes it.
#define TARNWICK_WIDGET_TEST_MAIN(TestClass)         \
  int main(int argc, char** argv) {                  \
    QApplication application(argc, argv);            \
    application.setAttribute(Qt::AA_Use96Dpi, true); \
    TestClass test;                                  \
    return tarnwick_test::Run(test, argc, argv);     \
  }

// A test without a window, as QTEST_GUILESS_MAIN makes it.
#define TARNWICK_GUILESS_TEST_MAIN(TestClass)    \
  int main(int argc, char** argv) {              \
    QCoreApplication application(argc, argv);    \
    TestClass test;                              \
    return tarnwick_test::Run(test, argc, argv); \
  }
