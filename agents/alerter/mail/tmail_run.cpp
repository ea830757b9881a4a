// The start of the mail sender: its account and its password's way in.
#include "alerter/tmail_run.h"

#include <string.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "alerter/config_store.h"
#include "alerter/tmapi.h"
#include "tsl/parms.h"
#include "tsl/status.h"
#include "tsl/strings.h"
#include "tsl/tstring.h"

// Fills the start block of the mail sender: first account and password from the mail settings,
// then, if the action type's static text has a PASSWORD1 value, an environment entry carrying it
// still scrambled. Empty static text, or none with that parameter, is a success without an entry.
int TALERTER_PrepareMailSender(ALERTSTRUCT* alert, const char* typeName, TPROC_STARTINFO* block) {
  if (alert == nullptr || block == nullptr) return -1;
  if (TMAPI_prepareToRunTmail(alert->cfg, block->userName, block->password) != 0) return -1;
  // An empty name means the sender stays in the current account, so no profile has to be loaded.
  block->loadProfile = block->userName[0] != '\0' ? 1 : 0;
  tsl::TStringPtr statics(TString_create());
  if (!statics || TALERTER_GetActionTypeStatic(alert, typeName, statics.get()) != 0) return -1;
  if (statics->data == nullptr || statics->data[0] == '\0') return 0;
  // The parsing works on a private copy, terminating zero included, so the original can be wiped
  // at once.
  std::vector<char> text(statics->data, statics->data + std::strlen(statics->data) + 1);
  explicit_bzero(statics->data, std::strlen(statics->data));
  TSL_StripCurlyBraces(text.data());
  std::unique_ptr<TPARMLIST, int (*)(TPARMLIST*)> list(TSL_ParmAlloc(text.data()), TSL_ParmFree);
  explicit_bzero(text.data(), text.size());
  char scrambled[600] = {};
  if (list && TSL_ParmGetValue("PASSWORD1", scrambled, list.get(), sizeof scrambled) >= 0 && scrambled[0] != '\0') {
    const std::string entry = std::string(TALERTER_TMAIL_PASSWORD_ENV) + "=" + scrambled;
    // The terminating zero needs room too: an entry exactly as long as the buffer is refused.
    if (entry.size() >= sizeof block->environment) {
      explicit_bzero(scrambled, sizeof scrambled);
      TSL_PushStatus(20 * 1000000 + 10 * 1000 + 60, -1, 0, "The mail password of %s is too long.",
                     std::string(typeName));
      return -1;
    }
    std::memcpy(block->environment, entry.c_str(), entry.size() + 1);
    explicit_bzero(const_cast<char*>(entry.data()), entry.size());
  }
  explicit_bzero(scrambled, sizeof scrambled);
  return 0;
}
