#pragma once
// The Startup page of the console's Options sheet: the logo banner at start-up, and for an
// administrator of the QOR logged in to the button that forgets every cached login.
#include <cstdint>
#include <string>

#include "tmsg/session.h"
#include "vzkmon/tarn_property_sheet.h"

class CTarnCQOR;

inline constexpr int kOptionsStartupTemplate = 136;
inline constexpr int kIdcDisplayBanner = 1006;
inline constexpr int kIdcEmptyPasswordCache = 1052;

class CTarnOptionsStartupCPropertyPage : public CTarnPropertyPage {
 public:
  CTarnOptionsStartupCPropertyPage();

  // Before the page is shown: the console's session and the QOR it is logged in to (either
  // may be null), and its configuration database.
  void SetSession(HTSESS session) { session_ = session; }
  void SetQor(const CTarnCQOR* qor) { qor_ = qor; }
  void SetConfigFile(const std::string& file) { cfgFile_ = file; }

  int32_t banner = 1;

  // Deletes the user's login cache (QORS/CACHEDLOGINS with everything below it), silently.
  void OnEmptyPasswordCache();

 protected:
  bool OnInitDialog() override;
  void DoDataExchange(vzk::ui::DataExchange& dx) override;

 private:
  HTSESS session_ = nullptr;
  const CTarnCQOR* qor_ = nullptr;
  std::string cfgFile_;
};
