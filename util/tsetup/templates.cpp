/*
 * Looks up dialog templates by name in a table that is built on the first lookup for the library's
 * own module and kept until the process ends, so a returned pointer stays good after the call.
 */
#include "templates.h"

#include <strings.h>

#include <map>

#include "mail_pages.h"
#include "module.h"

namespace tsetup {
namespace {

// The map takes "strcasecmp below 0" as its order, so two names that differ only in case count as
// one key.
struct NoCase {
  bool operator()(const std::string& a, const std::string& b) const { return strcasecmp(a.c_str(), b.c_str()) < 0; }
};

// Resource names are compared without regard to case.
const std::map<std::string, vzk::ui::DialogDef, NoCase>& Table() {
  static const std::map<std::string, vzk::ui::DialogDef, NoCase> table = {
      {kServerSetupTemplate, ServerSetupTemplate()},
      {kMigrationTemplate, MigrationTemplate()},
      {kMailFailTemplate, MailFailTemplate()},
      {kMailIntroNtTemplate, MailIntroNtTemplate()},
      {kMailIntroW95Template, MailIntroW95Template()},
      {kMailProfileTemplate, MailProfileTemplate()},
      {kMailAdminTemplate, MailAdminTemplate()},
  };
  return table;
}

}  // namespace

const vzk::ui::DialogDef* FindTemplate(const void* module, const std::string& name) {
  if (module == nullptr || module != ModuleHandle()) return nullptr;
  const auto& t = Table();
  GuardUiLayer();
  const auto it = t.find(name);
  return it == t.end() ? nullptr : &it->second;
}

}  // namespace tsetup
