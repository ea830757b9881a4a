// The main of GUI test programs: one QApplication for the whole run. Run by hand (or by the
// test discovery) without the test environment, Qt still runs offscreen in a private
// runtime folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <cstring>
#include <string>

#include "testkit/qt_pool.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // Listing the tests needs no display.
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], "--gtest_list_tests", 18) == 0) return RUN_ALL_TESTS();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("TZ", "UTC", 0);
  setenv("LC_TIME", "C", 0);
  std::string runtime;
  if (getenv("XDG_RUNTIME_DIR") == nullptr) {
    char templ[] = "/tmp/vzk-gui-XXXXXX";
    if (mkdtemp(templ) != nullptr) {
      runtime = templ;
      setenv("XDG_RUNTIME_DIR", templ, 1);
    }
  }
  int rc = 0;
  {
    QApplication app(argc, argv);
    rc = RUN_ALL_TESTS();
    testkit::EndQtPool();
  }
  if (!runtime.empty()) rmdir(runtime.c_str());
  return rc;
}
