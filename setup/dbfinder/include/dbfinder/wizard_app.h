#pragma once
// CWizardApp: the program. It shows the start window modally and then ends; no message loop
// follows.
#include <string>

namespace dbfinder {

class CWizardApp {
 public:
  // The program's result (0).
  int InitInstance(const std::string& commandLine);
};

}  // namespace dbfinder
