#include "dbfinder/entity_name.h"

#include <QLineEdit>
#include <algorithm>
#include <cstring>

#include "dbfinder/messages.h"
#include "qelif.h"
#include "vzk/ui/cursor.h"
#include "vzk/ui/notifier.h"

#include "dbfinder/entity_name_edit.h"
#include "dbfinder/wizard_dlg.h"

namespace dbfinder {

namespace {

using vzk::ui::ControlKind;

vzk::ui::DialogDef Table() {
  return PageTemplate(kIddEntityName, 306, 165,
                      {
                          {-1, ControlKind::kStatic,
                           "Varnosk requires a unique name to identiry this database connection.  This entity name is "
                           "composed of up to 64 alphanumeric characters and \"_\".\n\n Enter an entity name:",
                           20, 44, 270, 48},
                          EntityNameEdit(kIdcEntityName, 20, 98, 180, 12),
                      });
}

}  // namespace

std::string ProposeEntityName(const std::string& connectionName, const std::vector<std::string>& taken) {
  std::string candidate = connectionName.substr(0, 63);
  const size_t cut = candidate.find('.') != std::string::npos ? candidate.find('.') : candidate.find('/');
  if (cut != std::string::npos) candidate.erase(cut);
  auto isTaken = [&](const std::string& c) { return std::find(taken.begin(), taken.end(), c) != taken.end(); };
  // Every try is a new text (longer, or a new number at the end), so the loop ends once it is
  // past the finite list.
  for (long counter = 1; isTaken(candidate); ++counter) {
    const std::string digits = std::to_string(counter);
    if (candidate.size() + digits.size() > kEntityNameChars) candidate.resize(kEntityNameChars - digits.size());
    candidate += digits;
  }
  return candidate;
}

CEntityName::CEntityName(CWizardDlg& wizard) : CWizardPage(wizard, Table(), 173) {}

bool CEntityName::ExistingNames(std::vector<std::string>* names) {
  names->clear();
  std::vector<char> buffer(1024, '\0');
  int32_t n;
  {
    vzk::ui::WaitCursor wait;
    n = TQEL_EnumEntitiesByType(Data().connection, "REPOS", buffer.data(), static_cast<int32_t>(buffer.size()));
  }
  if (n < 0) {
    Box(this, "Error to get existing entity names", vzk::ui::kMbIconStop);
    return false;
  }
  for (size_t at = 0; names->size() < static_cast<size_t>(n) && at < buffer.size() && buffer[at] != '\0';) {
    names->emplace_back(buffer.data() + at, strnlen(buffer.data() + at, buffer.size() - at));
    at += names->back().size() + 1;
  }
  return true;
}

bool CEntityName::OnSetActive() {
  auto* e = ItemAs<QLineEdit>(kIdcEntityName);
  PostButtons(vzk::ui::kWizBack | vzk::ui::kWizNext);
  if (ReachedForward()) {
    // An unreadable list leaves the candidate as it stands; its message shows once.
    std::vector<std::string> taken;
    ExistingNames(&taken);
    SetItemText(kIdcEntityName, ProposeEntityName(Field(Data().connectionName), taken));
  }
  if (e != nullptr) e->setMaxLength(static_cast<int>(kEntityNameChars));
  UpdateData(true);
  return true;
}

int CEntityName::OnWizardNext() {
  SetForward(1);
  UpdateData(true);
  const std::string name = Upper(ItemText(kIdcEntityName).substr(0, kEntityNameChars));
  if (name.empty()) {
    Box(this, "Please enter an entity name!", vzk::ui::kMbIconStop);
    return -1;
  }
  std::vector<std::string> taken;
  if (!ExistingNames(&taken)) return -1;
  if (std::find(taken.begin(), taken.end(), name) != taken.end()) {
    Box(this, "The entity name already exists. Please enter another one.", vzk::ui::kMbIconStop);
    return -1;
  }
  SetField(Data().entityName, name);
  Log("Entity name: " + name);
  return 0;
}

}  // namespace dbfinder
