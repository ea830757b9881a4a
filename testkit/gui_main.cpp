// The main of GUI test programs: one QApplication for the whole run. Run by hand (or by the
// test discovery) without the test environment, Qt still runs offscreen in a private
// runtime folder.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstring>
#include <string>

#include "testkit/qt_pool.h"

int main(int argc, char** argv) {
  // The console's crash handler starts its own program (this one, in a test) to report a
  // crash: the report goes into the test's output, and no test runs again in it.
  if (argc == 3 && std::strcmp(argv[1], "--crash-report") == 0) {
    std::fprintf(stderr, "crash report %s:\n", argv[2]);
    if (std::FILE* f = std::fopen(argv[2], "r")) {
      char line[512];
      while (std::fgets(line, sizeof line, f) != nullptr && std::strncmp(line, "maps", 4) != 0) std::fputs(line, stderr);
      std::fclose(f);
    }
    return 1;
  }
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
