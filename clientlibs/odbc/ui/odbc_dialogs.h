#pragma once
// The two dialogs of the driver, as the module's entry runs them.
#include <QWidget>
#include <string>
#include <vector>

#include "tarnodbcui.h"

namespace tarnodbcui {

struct Qor {
  std::string name;
  std::string address;
};

// The QOR list through the driver's callbacks.
std::vector<Qor> LoadQors(TARNODBCUI_LOADQORS load, TARNODBCUI_FREEQORS free, long timeoutMs);
// The search time-out of a field's text, in ms.
long SearchTimeout(const std::string& text, bool zeroMeansDefault);
std::string Trim(const std::string& s);

int RunConnectDialog(QWidget* parent, TARNODBCUI_CONNECT* values, TARNODBCUI_LOADQORS load, TARNODBCUI_FREEQORS free);
int RunSetupDialog(QWidget* parent, TARNODBCUI_SETUP* values, TARNODBCUI_LOADQORS load, TARNODBCUI_FREEQORS free);

}  // namespace tarnodbcui
