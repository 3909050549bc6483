// Entry point of the ui tests: they need a QApplication.
#include <gtest/gtest.h>

#include "ui/safety_net.h"

int main(int argc, char** argv) {
  // Widget tests never need a display.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The program's own application object, so that its safety net is what the tests run under.
  zefkon::ZefApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
