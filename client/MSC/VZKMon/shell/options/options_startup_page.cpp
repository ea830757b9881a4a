/*
 * Sets up the Startup page, whose button for forgetting cached logins stays hidden unless the
 * logged-in user proves to be an administrator. The session, the QOR and the configuration file
 * are handed in before the page is shown, because OnInitDialog needs the first two to decide.
 */
#include "vzkmon/options_startup_page.h"

#include <strings.h>

#include <cstring>

#include "tsl/cfg.h"
#include "vzk/ui/data_exchange.h"
#include "vzkmon/login_cache.h"
#include "vzkmon/qor.h"
#include "vzkmon/session_target.h"

namespace {

using vzk::ui::ControlKind;

vzk::ui::DialogDef StartupTable() {
  vzk::ui::DialogDef d;
  d.id = kOptionsStartupTemplate;
  d.caption = "Startup";
  d.cx = 250;
  d.cy = 176;
  d.controls = {
      {kIdcDisplayBanner, ControlKind::kCheckBox, "Display Logo Banner", 14, 14, 120, 10},
      {kIdcEmptyPasswordCache, ControlKind::kPushButton, "Empty Password Cache", 14, 36, 90, 14},
  };
  return d;
}

}  // namespace

CTarnOptionsStartupCPropertyPage::CTarnOptionsStartupCPropertyPage() : CTarnPropertyPage(StartupTable()) {
  SetHelpKey("Options Startup");
  OnCommand(kIdcEmptyPasswordCache, [this]() { OnEmptyPasswordCache(); });
}

bool CTarnOptionsStartupCPropertyPage::OnInitDialog() {
  CTarnPropertyPage::OnInitDialog();
  // Hidden and disabled first, so that each way out below leaves the button out of reach unless
  // the check succeeds.
  ShowItem(kIdcEmptyPasswordCache, false);
  EnableItem(kIdcEmptyPasswordCache, false);
  char login[TSESS_FIELD + 1] = {};
  if (session_ != nullptr) TSESS_GetLoginID(session_, login, TSESS_FIELD);
  // Without a session the buffer is still all zeros, which gives an empty login and ends the check
  // on the next line.
  const std::string loginId(login, strnlen(login, TSESS_FIELD));
  if (loginId.empty() || qor_ == nullptr || qor_->GetName().empty()) return true;
  std::string user, group;
  uint32_t mask = 0;
  // Only an administrator of that QOR may forget the logins cached for every server.
  if (DescribeUser(session_, qor_->GetName().c_str(), &user, &group, &mask) == 1 && (mask & 1u) != 0 &&
      strcasecmp(user.c_str(), loginId.c_str()) == 0) {
    // Needs the lowest bit of mask, so 3 passes and 2 does not, and a described user equal to the
    // login apart from letter case.
    ShowItem(kIdcEmptyPasswordCache, true);
    EnableItem(kIdcEmptyPasswordCache, true);
  }
  return true;
}

void CTarnOptionsStartupCPropertyPage::DoDataExchange(vzk::ui::DataExchange& dx) {
  int check = banner != 0 ? 1 : 0;
  dx.Check(kIdcDisplayBanner, check);
  banner = check;
}

void CTarnOptionsStartupCPropertyPage::OnEmptyPasswordCache() {
  // The cache is the user's own, beside the user's registry hive.
  CTarnLoginCache().Empty();
}
