#pragma once
// A QOR list as lines "NAME|local|serial|connect|domain", for comparisons in tests.
#include <string>
#include <vector>

#include "vzkmon/qor.h"

namespace vzkmon_test {

inline std::vector<std::string> QorLines(const CTarnCQORList& l) {
  std::vector<std::string> out;
  for (int i = 0; i < l.GetCount(); ++i) {
    const CTarnCQOR* q = l.GetAt(i);
    out.push_back(q->GetName() + "|" + std::to_string(q->IsLocal()) + "|" + q->GetSerial() + "|" +
                  q->GetConnectString() + "|" + q->GetDomainName());
  }
  return out;
}

}  // namespace vzkmon_test
