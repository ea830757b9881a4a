#pragma once
// The list of QORs the dialogs offer: the QOR data file of the installation, then the
// servers that answer an enumeration on the network.
#include <cstdint>
#include <string>
#include <vector>

#include "tarnodbcui.h"

namespace tarnodbc {

struct QorEntry {
  std::string name;     // up to 63 characters
  std::string address;  // host and port joined by a comma
  int32_t local = 0;
};

// The installation's QORs from <KESTRAVON_HOME>/cfg/qordata.txt (or, where that file is
// absent, the old binary <KESTRAVON_HOME>/QV/bin/QorData), then for timeoutMs above 0 the
// servers that answered. host: where to ask (nullptr: every local interface). false only
// when the installation root has a value of a wrong type.
bool LoadQorList(std::vector<QorEntry>& list, long timeoutMs, const char* host);

long LoadQorListForDialog(long timeoutMs, TARNODBCUI_QOR** list);
void FreeQorListForDialog(TARNODBCUI_QOR* list);

}  // namespace tarnodbc
