// The program's command line: the version, ten arguments, or the dialog.
#include <strings.h>

#include <QApplication>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <optional>

#include "storedump/export_dialog.h"
#include "storedump/storedump.h"
#include "tsl/locks.h"

namespace storedump {

namespace {

void Usage(bool asked = false) {
  if (!asked) std::printf("Error  : Incorrect command line usage of StoreDump!\n");
  std::printf(
      "Usage  : StoreDump <Server.Entity> <Store Name> <Start YYYY/MM/DD HH:MM:SS> <End YYYY/MM/DD HH:MM:SS> "
      "<Config File> <Log File> <Output File> <Record Separator>\n");
  std::printf(
      "Example: StoreDump MyServer.MyEntity MyStore 1999/04/03 10:00:00 1999/04/03 13:00:00 ..\\cfg\\vzkscom.cfg "
      "..\\log\\StoreDump commadel.txt CRLF\n");
}

}  // namespace

int Main(int argc, char** argv) {
  TSL_InitLocks();
  if (argc > 1 && strcasecmp(argv[1], "-v") == 0) {
    std::printf("\nThe version of storedmup: %s%s\n", "02.00.08", ":18");
    return 0;
  }
  // Asked for help, it shows the usage and exits; a store path that begins with "-" is
  // given as "./-h".
  if (argc == 2 && (std::strcmp(argv[1], "-h") == 0 || std::strcmp(argv[1], "--help") == 0)) {
    Usage(true);
    return 0;
  }
  storedump::Parameters p;
  if (argc == 11) {
    p.serverEntity = argv[1];
    p.storeName = argv[2];
    p.startDate = argv[3];
    p.startTime = argv[4];
    p.endDate = argv[5];
    p.endTime = argv[6];
    p.configFile = argv[7];
    p.logFile = argv[8];
    p.outputFile = argv[9];
    p.separator = argv[10];
    return storedump::Run(p);
  }
  if (argc > 2) {
    Usage();
    return storedump::kExitUsage;
  }
  // Without a display Qt would end the program: the dialog cannot be made.
  if (!storedump::DisplayAvailable()) {
    std::fputs("Export Popup dialog creation failed!.\n", stderr);
    return storedump::kExitUsage;
  }
  int qtArgc = 1;
  std::optional<QApplication> app;
  if (QApplication::instance() == nullptr) app.emplace(qtArgc, argv);
  // Qt takes the process locale from the environment; the file's numbers stay C.
  std::setlocale(LC_NUMERIC, "C");
  if (storedump::RunDialog(&p, argc == 2 ? argv[1] : "") != 0) return storedump::kExitUsage;
  return storedump::Run(p);
}

}  // namespace storedump
