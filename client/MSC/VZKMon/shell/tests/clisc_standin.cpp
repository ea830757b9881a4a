// Stands in for the client scripts library in the console's tests: its entry point writes how
// it was called into the file named by $VZK_CLISC_RECORD (three lines: "parent" or "none",
// the variables text, the directory buffer as given) and, with $VZK_CLISC_CHOOSE set, leaves
// that text in the directory buffer as the directory last used. Returns 0.
#include <cstdlib>
#include <cstring>
#include <fstream>

class QWidget;

extern "C" __attribute__((visibility("default"))) int VZKCLISC_DoClientScriptsDlg(QWidget* parent,
                                                                                 const char* variables,
                                                                                 char* directory) {
  if (const char* file = std::getenv("VZK_CLISC_RECORD"); file != nullptr && *file != '\0') {
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << (parent != nullptr ? "parent" : "none") << "\n"
        << (variables != nullptr ? variables : "(null)") << "\n"
        << (directory != nullptr ? directory : "(null)") << "\n";
  }
  if (const char* chosen = std::getenv("VZK_CLISC_CHOOSE"); chosen != nullptr && directory != nullptr) {
    std::strncpy(directory, chosen, 255);
    directory[255] = '\0';
  }
  return 0;
}
