// The entity node's Entity Wizard: the discovery wizard for another entity of its kind on the
// QOR above its agent.
#include "vzkmon/entity_wizard.h"
#include "vzkmon/tarn_a_qor.h"
#include "vzkmon/tarn_ent.h"

int CTarnCEnt::LaunchEntityWizard(const std::string& action) {
  CTarnCTreeItem* agent = GetParentItem();
  CTarnCTreeItem* above = agent != nullptr ? agent->GetParentItem() : nullptr;
  auto* qor = above != nullptr && above->IsQor() != 0 ? dynamic_cast<CTarnCAQor*>(above) : nullptr;
  const std::string host = qor != nullptr ? qor->GetConnectHost() : "";
  const std::string port = qor != nullptr ? qor->GetConnectPort() : "";
  return CTarnEntityWizard::Launch(GetEntityType(), action, host, port, CTarnEntityWizard::KindOf(GetEntityType()),
                                   this);
}
