#pragma once
// CEntityName, the entity name page (template 161): a unique entity name proposed from the
// connection name, and a typed one refused when an entity has it already. The existing names
// are those the repository agent (REPOS) lists.
#include <string>
#include <vector>

#include "dbfinder/wizard_page.h"

namespace dbfinder {

enum : int {
  kIddEntityName = 161,
  kIdcEntityName = 1113,
};

inline constexpr size_t kEntityNameChars = 64;

// The proposal for a connection name: its part before the first "." (else the first "/"),
// with the next number of a counter from 1 appended while an entity has it ("%s%d": ABC,
// ABC1, ABC12 ...), within 64 characters (the digits replace the end when they would not
// fit).
std::string ProposeEntityName(const std::string& connectionName, const std::vector<std::string>& taken);

class CEntityName : public CWizardPage {
 public:
  explicit CEntityName(CWizardDlg& wizard);

 protected:
  bool OnSetActive() override;
  int OnWizardNext() override;

 private:
  // The names of the existing entities; false (its message shown) when they cannot be read.
  bool ExistingNames(std::vector<std::string>* names);
};

}  // namespace dbfinder
