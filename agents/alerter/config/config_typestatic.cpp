// The static values of an action type: the mail profile and its password for EMAIL.
#include <string.h>
#include <strings.h>

#include <cstring>
#include <string>

#include "alerter/tmapi.h"
#include "config_internal.h"
#include "tsl/parms.h"
#include "tsl/scrambler.h"
#include "tsl/status.h"

using namespace talerter;

int TALERTER_GetActionTypeStatic(ALERTSTRUCT* alert, const char* typeName, TString* out) {
  if (out == nullptr) return -1;
  TString_erase(out);
  if (!CheckAlert(alert, Loc(158, 2))) return -1;
  if (typeName == nullptr || strcasecmp(typeName, "EMAIL") != 0 || TMAPI_isMapiEnabled(alert->cfg) == 0) return 0;
  TMAPI_INFO info{};
  if (TMAPI_getMapiInfo(alert->cfg, &info) != 0) {
    TSL_PushStatus(Loc(158, 10), -1, 0, "Error reading MAPI info from config file.");
    return -1;
  }
  char scrambled[2 * sizeof info.password + 1] = {};
  const long length = TSL_CryptStringAscizEx(info.password, static_cast<long>(std::strlen(info.password)), scrambled,
                                             TALERTER_MAIL_PASSLIST);
  const bool fits = TSL_ParmValueFitsBraces(info.from) == 1;
  std::string text;
  if (length >= 0 && fits) text = std::string("{FROM={") + info.from + "};PASSWORD1={" + scrambled + "}}";
  explicit_bzero(&info, sizeof info);
  explicit_bzero(scrambled, sizeof scrambled);
  if (length < 0) {
    TSL_PushStatus(Loc(158, 20), -1, 0, "Could not scramble the mail password for %s.", typeName);
    return -1;
  }
  if (!fits) {
    TSL_PushStatus(Loc(158, 30), -1, 0, "The mail profile name of %s cannot be put between braces.", typeName);
    return -1;
  }
  const int rc = TString_append(out, text.c_str());
  explicit_bzero(text.data(), text.size());
  return rc == 0 ? 0 : -1;
}
