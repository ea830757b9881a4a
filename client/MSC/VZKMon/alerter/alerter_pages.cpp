/*
 * Registers a maker for the alerter's property pages and builds the four pages for one agent. Each
 * page gets its help key and context before any is handed over, so the caller receives either four
 * pages or an empty vector.
 */
#include "vzkmon/alerter_pages.h"

#include "vzkmon/admin_exchange.h"
#include "vzkmon/alert_action_defs_property_page.h"
#include "vzkmon/alert_action_types_property_page.h"
#include "vzkmon/alert_event_handlers_property_page.h"
#include "vzkmon/alert_parm_defs_property_page.h"

void TarnRegisterAlerterPages() { TarnSetAlerterPagesMaker(&TarnMakeAlerterPages); }

int TarnMakeAlerterPages(HTSESS session, intptr_t sessionWord, int32_t timeout, CTarnCAgent* agent, QWidget* owner,
                         std::vector<std::unique_ptr<CTarnPropertyPage>>* pages) {
  pages->clear();
  struct Made {
    std::unique_ptr<CTarnAlertListPropertyPage> page;
    const char* helpKey;
    const char* initFailed;
  };
  Made made[] = {
      {std::make_unique<CTarnAlertParmDefsPropertyPage>(), "Alerter Parameter Defs", kTarnInitParmDefsFailed},
      {std::make_unique<CTarnAlertActionTypesPropertyPage>(), "Alerter Action Types", kTarnInitActionTypesFailed},
      {std::make_unique<CTarnAlertActionDefsPropertyPage>(), "Alerter Action Templates", kTarnInitActionDefsFailed},
      {std::make_unique<CTarnAlertEventHandlersPropertyPage>(), "Alerter Event Handlers",
       kTarnInitEventHandlersFailed},
  };
  for (Made& m : made) {
    m.page->SetHelpKey(m.helpKey);
    if (m.page->SetContext(session, sessionWord, timeout, agent) == 0) {
      TarnShowFailure(owner, m.initFailed);
      return 0;
    }
  }
  // Runs from the last index down to 0, so the caller's vector holds the event handlers first and
  // the parameters last. The test i-- > 0 ends the loop before the unsigned index can wrap inside
  // the body.
  for (size_t i = std::size(made); i-- > 0;) pages->push_back(std::move(made[i].page));
  return 1;
}
