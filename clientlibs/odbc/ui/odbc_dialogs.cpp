// The module's entry: both dialogs run only inside a Qt application of the calling process.
#include "odbc_dialogs.h"

#include <QApplication>
#include <cerrno>
#include <climits>
#include <cstdlib>

namespace tarnodbcui {

// Copies the driver's array into strings and hands the array back through free, so callers own the
// result outright. A zero or negative count, or a null list, gives an empty vector. strnlen bounds
// each read to the field, so a name or address filling its whole array needs no terminator.
std::vector<Qor> LoadQors(TARNODBCUI_LOADQORS load, TARNODBCUI_FREEQORS free, long timeoutMs) {
  std::vector<Qor> out;
  TARNODBCUI_QOR* list = nullptr;
  const long n = load(timeoutMs, &list);
  for (long i = 0; i < n && list != nullptr; ++i)
    out.push_back(Qor{std::string(list[i].name, strnlen(list[i].name, sizeof list[i].name)),
                      std::string(list[i].address, strnlen(list[i].address, sizeof list[i].address))});
  if (list != nullptr) free(list);
  return out;
}

// Strips spaces only, not tabs. For "  ab " the first non-space is at 2 and the last at 3, so 3 -
// 2 + 1 = 2 characters are kept.
std::string Trim(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return std::string();
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

long SearchTimeout(const std::string& text, bool zeroMeansDefault) {
  const std::string t = Trim(text);
  if (t.empty()) return 3000;
  errno = 0;
  char* end = nullptr;
  const long v = std::strtol(t.c_str(), &end, 10);
  // The limit keeps the product within an int: 2147483 seconds gives 2147483000 ms, while 2147484
  // falls back to 3000. Text after leading digits is ignored, so "5x" gives 5000.
  if (end == t.c_str() || errno != 0 || v < 0 || v > INT_MAX / 1000) return 3000;
  if (v == 0 && zeroMeansDefault) return 3000;
  return v * 1000;
}

namespace {

// The cast gives null both when there is no application object and when it is a plain
// QCoreApplication, which cannot show widgets.
bool HaveApplication() { return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr; }

// window must be null or point to a QWidget, as the cast from void* is unchecked. The -2 for no Qt
// application stays distinct from the dialog's own -1, 0 and 1.
int DriverConnect(void* window, TARNODBCUI_CONNECT* values, TARNODBCUI_LOADQORS load, TARNODBCUI_FREEQORS free) {
  if (!HaveApplication()) return -2;
  return RunConnectDialog(static_cast<QWidget*>(window), values, load, free);
}

int ConfigDsn(void* window, TARNODBCUI_SETUP* values, TARNODBCUI_LOADQORS load, TARNODBCUI_FREEQORS free) {
  if (!HaveApplication()) return -2;
  return RunSetupDialog(static_cast<QWidget*>(window), values, load, free);
}

// Has static storage, so the pointer handed out by TARNODBCUI_GetEntry stays valid for as long as
// the module is loaded.
const TARNODBCUI_ENTRY kEntry = {&DriverConnect, &ConfigDsn};

}  // namespace
}  // namespace tarnodbcui

// C linkage and default visibility let a caller look the function up by its plain name.
extern "C" __attribute__((visibility("default"))) const TARNODBCUI_ENTRY* TARNODBCUI_GetEntry(void) {
  return &tarnodbcui::kEntry;
}
